#include "engine/store/SGCrc32.h"

#include <algorithm>
#include <array>

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sg {

namespace {

// zlib's CRC-32 byte table as slice[0], slice[k] the table of a byte followed by k zero bytes (eight
// bytes a step), and for each top byte the index of the one entry of slice[0] holding it (the top
// bytes of its entries are all different).
struct CrcTables {
    std::uint32_t slice[8][256];
    std::uint8_t indexOfTop[256];
    CrcTables() {
        const z_crc_t* bytes = get_crc_table();
        for (unsigned n = 0; n < 256; ++n) {
            slice[0][n] = static_cast<std::uint32_t>(bytes[n]);
            indexOfTop[slice[0][n] >> 24] = static_cast<std::uint8_t>(n);
        }
        for (int k = 1; k < 8; ++k) {
            for (unsigned n = 0; n < 256; ++n) {
                slice[k][n] = (slice[k - 1][n] >> 8) ^ slice[0][slice[k - 1][n] & 0xff];
            }
        }
    }
};

const CrcTables& crcTables() {
    static const CrcTables tables;
    return tables;
}

// Runs from this length on go to zlib's crc32, which is faster on long runs; shorter ones (an entry's
// few tens of bytes) eight bytes a step here, where zlib's setup costs more than the run.
constexpr std::size_t kLongRun = 256;

// The four bytes at data as a number, the first the lowest, on a machine of either byte order (one
// load where the first byte is the lowest already).
inline std::uint32_t lowFirst32(const char* data) {
    const auto* byte = reinterpret_cast<const unsigned char*>(data);
    return static_cast<std::uint32_t>(byte[0]) | static_cast<std::uint32_t>(byte[1]) << 8 |
           static_cast<std::uint32_t>(byte[2]) << 16 | static_cast<std::uint32_t>(byte[3]) << 24;
}

#if defined(__x86_64__)
// The carry-less product of a and b in one instruction, on processors that have it.
__attribute__((target("pclmul"))) std::uint64_t carrylessByInstruction(std::uint32_t a, std::uint32_t b) {
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)),
                                                 _mm_cvtsi32_si128(static_cast<int>(b)), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

bool hasCarrylessInstruction() {
    static const bool has = __builtin_cpu_supports("pclmul");
    return has;
}
#endif

// The carry-less product of a and b, four bits a step.
std::uint64_t carryless(std::uint32_t a, std::uint32_t b) {
#if defined(__x86_64__)
    if (hasCarrylessInstruction()) {
        return carrylessByInstruction(a, b);
    }
#endif
    std::uint64_t times[16];
    times[0] = 0;
    times[1] = a;
    for (int n = 2; n < 16; n += 2) {
        times[n] = times[n / 2] << 1;
        times[n + 1] = times[n] ^ a;
    }
    std::uint64_t product = 0;
    for (int shift = 28; shift >= 0; shift -= 4) {
        product = (product << 4) ^ times[(b >> shift) & 0xf];
    }
    return product;
}

// CRC-32's field: polynomials over GF(2) modulo CRC-32's polynomial, held in the normal order (the
// coefficient of x^31 the highest bit; a zlib sum holds the same coefficients in reverse bit order).
// The polynomial is primitive: x generates the 2^32 - 1 non-zero elements, so every one of them is a
// power of x, whose exponent (its logarithm) is found from the group order's small prime factors.
class CrcField {
public:
    CrcField() {
        // x^(32 + 8k) mod P, and from it what each byte above x^31 leaves once reduced.
        std::uint32_t above = kPolynomial;
        for (int k = 0; k < 4; ++k) {
            for (unsigned n = 0; n < 256; ++n) {
                m_reduce[k][n] = slowMultiply(n, above);
            }
            for (int bit = 0; bit < 8; ++bit) {
                above = slowMultiply(above, 2);
            }
        }
        // x^(n * 256^k): four products give any power below 2^32.
        std::uint32_t base = 2;
        for (int k = 0; k < 4; ++k) {
            m_power[k][0] = 1;
            for (unsigned n = 1; n < 256; ++n) {
                m_power[k][n] = multiply(m_power[k][n - 1], base);
            }
            base = multiply(m_power[k][255], base);
        }
        // value^(2^(2^s)) is linear in value's bits: the sum of what each of its bytes gives.
        for (int s = 0; s < kSquarings; ++s) {
            for (int k = 0; k < 4; ++k) {
                for (unsigned n = 0; n < 256; ++n) {
                    std::uint32_t value = n << (8 * k);
                    for (int times = 0; times < (1 << s); ++times) {
                        value = multiply(value, value);
                    }
                    m_squared[s][k][n] = value;
                }
            }
        }
        for (std::size_t p = 0; p < kFactors.size(); ++p) {
            const std::uint32_t generator = power(kOrder / kFactors[p]);
            auto& table = m_subgroup[p];
            table.reserve(kFactors[p]);
            std::uint32_t element = 1;
            for (std::uint32_t exponent = 0; exponent < kFactors[p]; ++exponent) {
                table.emplace_back(element, exponent);
                element = multiply(element, generator);
            }
            std::sort(table.begin(), table.end());
            // cofactor * (cofactor^-1 mod p) is 1 modulo p and 0 modulo every other factor.
            const std::uint64_t cofactor = kOrder / kFactors[p];
            m_crtFactor[p] = cofactor * inverse(cofactor % kFactors[p], kFactors[p]) % kOrder;
        }
    }

    // a * b mod P: the carry-less product, then the part above x^31 reduced a byte a step.
    std::uint32_t multiply(std::uint32_t a, std::uint32_t b) const {
        const std::uint64_t product = carryless(a, b);
        const auto high = static_cast<std::uint32_t>(product >> 32);
        return static_cast<std::uint32_t>(product) ^ m_reduce[0][high & 0xff] ^ m_reduce[1][(high >> 8) & 0xff] ^
               m_reduce[2][(high >> 16) & 0xff] ^ m_reduce[3][high >> 24];
    }

    // x^exponent.
    std::uint32_t power(std::uint64_t exponent) const {
        const auto e = static_cast<std::uint32_t>(reduced(exponent));
        return multiply(multiply(m_power[0][e & 0xff], m_power[1][(e >> 8) & 0xff]),
                        multiply(m_power[2][(e >> 16) & 0xff], m_power[3][e >> 24]));
    }

    // value^(2^(2^s)), squared 2^s times at once.
    std::uint32_t squared(std::uint32_t value, int s) const {
        return m_squared[s][0][value & 0xff] ^ m_squared[s][1][(value >> 8) & 0xff] ^
               m_squared[s][2][(value >> 16) & 0xff] ^ m_squared[s][3][value >> 24];
    }

    // The exponent of x that gives value (not 0): its remainder modulo each prime factor p of the group
    // order from value^((2^32 - 1) / p) in the subgroup of order p, joined by the Chinese remainder
    // theorem. The five powers' exponents repeat one pattern of bits (0x55555555, 0x33333333,
    // 0x0f0f0f0f, 0x00ff00ff, 0x0000ffff): each doubles its pattern by one squaring step and a product.
    std::uint64_t logarithm(std::uint32_t value) const {
        // repeat(a, pattern of width 2^s): a^pattern's bits repeated to fill 32 bits.
        const auto repeat = [this](std::uint32_t raised, int s) {
            for (; s < 5; ++s) {
                raised = multiply(squared(raised, s), raised);
            }
            return raised;
        };
        const std::uint32_t ones2 = multiply(squared(value, 0), value);  // value^0x3
        const std::uint32_t ones4 = multiply(squared(ones2, 1), ones2);  // value^0xf
        const std::uint32_t ones8 = multiply(squared(ones4, 2), ones4);  // value^0xff
        const std::uint32_t ones16 = multiply(squared(ones8, 3), ones8); // value^0xffff
        const std::uint32_t powers[5] = {repeat(value, 1), repeat(ones2, 2), repeat(ones4, 3), repeat(ones8, 4),
                                         ones16};
        std::uint64_t result = 0;
        for (std::size_t p = 0; p < kFactors.size(); ++p) {
            const auto& table = m_subgroup[p];
            const auto found = std::lower_bound(table.begin(), table.end(), std::make_pair(powers[p], std::uint32_t{0}));
            result += found->second * m_crtFactor[p];
        }
        return result % kOrder;
    }

    // exponent modulo 2^32 - 1 (where 2^32 is 1).
    static std::uint64_t reduced(std::uint64_t exponent) {
        exponent = (exponent & kOrder) + (exponent >> 32);
        exponent = (exponent & kOrder) + (exponent >> 32);
        return exponent == kOrder ? 0 : exponent;
    }

    static constexpr std::uint32_t kPolynomial = 0x04c11db7u;
    static constexpr std::uint64_t kOrder = 0xffffffffu;

private:
    static constexpr std::array<std::uint32_t, 5> kFactors = {3, 5, 17, 257, 65537};

    // a * b mod P a bit at a time, for the tables.
    static std::uint32_t slowMultiply(std::uint32_t a, std::uint32_t b) {
        std::uint32_t product = 0;
        for (int bit = 31; bit >= 0; --bit) {
            product = (product << 1) ^ ((product >> 31) != 0 ? kPolynomial : 0);
            if ((b >> bit) & 1) {
                product ^= a;
            }
        }
        return product;
    }

    // The inverse of value modulo the prime p.
    static std::uint64_t inverse(std::uint64_t value, std::uint64_t p) {
        std::uint64_t result = 1;
        for (std::uint64_t exponent = p - 2; exponent != 0; exponent >>= 1, value = value * value % p) {
            if (exponent & 1) {
                result = result * value % p;
            }
        }
        return result;
    }

    static constexpr int kSquarings = 5;

    std::uint32_t m_reduce[4][256];
    std::uint32_t m_power[4][256];
    // m_squared[s][k][n]: (n * x^(8k))^(2^(2^s)).
    std::uint32_t m_squared[kSquarings][4][256];
    std::uint64_t m_crtFactor[5];
    // For each prime factor p, the subgroup of order p: (element, its exponent of x^((2^32 - 1) / p)),
    // sorted for look-up.
    std::array<std::vector<std::pair<std::uint32_t, std::uint32_t>>, 5> m_subgroup;
};

const CrcField& crcField() {
    static const CrcField field;
    return field;
}

// The same coefficients in the other order: a zlib sum as a field element and back.
inline std::uint32_t reversedBits(std::uint32_t value) {
    value = ((value >> 1) & 0x55555555u) | ((value & 0x55555555u) << 1);
    value = ((value >> 2) & 0x33333333u) | ((value & 0x33333333u) << 2);
    value = ((value >> 4) & 0x0f0f0f0fu) | ((value & 0x0f0f0f0fu) << 4);
    value = ((value >> 8) & 0x00ff00ffu) | ((value & 0x00ff00ffu) << 8);
    return (value >> 16) | (value << 16);
}

// For each changed byte's change as the last byte (bits 1 to 255; 0 unused), minus its logarithm over
// 8 modulo the group order: a difference's logarithm over 8 plus it is how many bytes follow the byte.
struct LastByteLogs {
    std::uint64_t apart[256] = {};
    LastByteLogs() {
        const CrcField& field = crcField();
        for (unsigned bits = 1; bits < 256; ++bits) {
            const std::uint64_t log = field.logarithm(reversedBits(static_cast<std::uint32_t>(get_crc_table()[bits])));
            apart[bits] = CrcField::reduced((CrcField::kOrder - log) << 29);
        }
    }
};

const LastByteLogs& lastByteLogs() {
    static const LastByteLogs logs;
    return logs;
}

// Up to this length the difference is walked back a byte at a time, cheaper there than the logarithm.
constexpr std::size_t kWalkedBack = 2048;

} // namespace

std::uint32_t SGCrc32::add(std::uint32_t crc, const char* data, std::size_t length) {
    if (length >= kLongRun) {
        uLong sum = crc;
        while (length > 0) {
            const std::size_t step = std::min<std::size_t>(length, 1u << 30);
            sum = crc32(sum, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(step));
            data += step;
            length -= step;
        }
        return static_cast<std::uint32_t>(sum);
    }
    const CrcTables& tables = crcTables();
    crc = ~crc;
    for (; length >= 8; data += 8, length -= 8) {
        const std::uint32_t low = lowFirst32(data) ^ crc;
        const std::uint32_t high = lowFirst32(data + 4);
        crc = tables.slice[7][low & 0xff] ^ tables.slice[6][(low >> 8) & 0xff] ^ tables.slice[5][(low >> 16) & 0xff] ^
              tables.slice[4][low >> 24] ^ tables.slice[3][high & 0xff] ^ tables.slice[2][(high >> 8) & 0xff] ^
              tables.slice[1][(high >> 16) & 0xff] ^ tables.slice[0][high >> 24];
    }
    for (; length > 0; ++data, --length) {
        crc = (crc >> 8) ^ tables.slice[0][(crc ^ static_cast<unsigned char>(*data)) & 0xff];
    }
    return ~crc;
}

std::uint32_t SGCrc32::lastByteChange(std::uint8_t bits) {
    return crcTables().slice[0][bits];
}

std::uint32_t SGCrc32::oneByteEarlier(std::uint32_t change) {
    return crcTables().slice[0][change & 0xff] ^ (change >> 8);
}

// A change is a sum from a zero start: moved after bytes earlier as a sum is moved past zero bytes.
std::uint32_t SGCrc32::byteChange(std::uint8_t bits, std::uint64_t after) {
    return combine(lastByteChange(bits), 0, after);
}

std::uint32_t SGCrc32::combine(std::uint32_t first, std::uint32_t second, std::uint64_t length) {
    const CrcField& field = crcField();
    return reversedBits(field.multiply(reversedBits(first), field.power(8 * CrcField::reduced(length)))) ^ second;
}

// A byte's change k bytes from the end is its last-byte change times x^(8k): so k is the difference's
// logarithm less that change's, over 8, modulo the group order (where 8 * 2^29 is 1). Short runs walk
// the difference back one following byte at a time (undoing oneByteEarlier): where it is then a last
// byte's change, that byte explains it.
std::vector<std::pair<std::size_t, std::uint8_t>> SGCrc32::singleByteChanges(std::uint32_t difference,
                                                                              std::size_t length,
                                                                              std::size_t* walked) {
    std::vector<std::pair<std::size_t, std::uint8_t>> found;
    if (walked) {
        *walked = 0;
    }
    if (difference != 0 && length > kWalkedBack && length < CrcField::kOrder) {
        // The difference's logarithm over 8 (8 * 2^29 is 1 modulo the group order).
        const std::uint64_t eighth = CrcField::reduced(crcField().logarithm(reversedBits(difference)) << 29);
        const LastByteLogs& logs = lastByteLogs();
        std::vector<std::pair<std::uint64_t, std::uint8_t>> after;
        for (unsigned bits = 1; bits < 256; ++bits) {
            std::uint64_t bytes = eighth + logs.apart[bits];
            bytes = bytes >= CrcField::kOrder ? bytes - CrcField::kOrder : bytes;
            if (bytes < length) {
                after.emplace_back(bytes, static_cast<std::uint8_t>(bits));
            }
        }
        std::sort(after.begin(), after.end());
        for (const auto& [bytes, bits] : after) {
            found.emplace_back(length - 1 - static_cast<std::size_t>(bytes), bits);
        }
        return found;
    }
    const CrcTables& tables = crcTables();
    std::size_t after = 0;
    for (; difference != 0 && after < length; ++after) {
        const std::uint8_t index = tables.indexOfTop[difference >> 24];
        const std::uint32_t entry = tables.slice[0][index];
        if (entry == difference) {
            found.emplace_back(length - 1 - after, index);
        }
        difference = ((difference ^ entry) << 8) | index;
    }
    if (walked) {
        *walked = after;
    }
    return found;
}

} // namespace sg
