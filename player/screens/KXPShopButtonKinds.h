#pragma once

// Registers the purchase and powerup buttons with the button factory by their model classes.
void registerShopButtonKinds();
