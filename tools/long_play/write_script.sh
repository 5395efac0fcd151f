#!/usr/bin/env bash
# Writes to stdout a 10,000-frame touch script for the sample game (1136 x 640, from the top left):
# World1 with jumps and restarts, World2 with the joystick, the Arena, then World1 again.
# tap FRAME X Y [ID]
n=0
tap() { n=$((n+1)); echo "$1 touch-begin $n $2 $3"; echo "$(($1+2)) touch-end $n $2 $3"; }
# play FROM TO JUMPX JUMPY: jump every 40 frames, Restart (game over) 20 frames after
play() { for ((f=$1; f<$2; f+=40)); do tap $f $3 $4; tap $((f+20)) 568 340; done; }
echo "# Play on the menu, then World1 with a jump every 40 frames and Restart after each game over"
tap 300 568 320
play 340 4800 996 560
echo "# Pause (or nothing on the game-over screen), then Menu on either"
tap 4800 996 60; tap 4830 568 470
echo "# World2: the joystick dragged right and back, then Pause and Menu"
tap 4900 936 320
echo "5000 touch-begin 900 200 440"; echo "5001 touch-move 900 260 440"; echo "5100 touch-move 900 140 440"; echo "5200 touch-end 900 140 440"
tap 5300 996 60; tap 5330 568 470
echo "# Arena: shoot and jump, Restart after each game over, then Menu from the game-over screen"
tap 5400 200 420
for ((f=5440; f<7400; f+=40)); do tap $f 996 560; tap $((f+10)) 996 440; tap $((f+20)) 568 340; done
for ((f=7400; f<7800; f+=40)); do tap $f 568 470; done
echo "# World1 again to the end"
tap 7820 568 320
play 7860 9990 996 560
