#include "engine/platform/SGCrc32.h"

#include <algorithm>
#include <array>

#include <zlib.h>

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
        }
    }

    // a * b mod P: a carry-less product four bits a step, then the part above x^31 reduced a byte a step.
    std::uint32_t multiply(std::uint32_t a, std::uint32_t b) const {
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
        const auto high = static_cast<std::uint32_t>(product >> 32);
        return static_cast<std::uint32_t>(product) ^ m_reduce[0][high & 0xff] ^ m_reduce[1][(high >> 8) & 0xff] ^
               m_reduce[2][(high >> 16) & 0xff] ^ m_reduce[3][high >> 24];
    }

    // x^exponent.
    std::uint32_t power(std::uint64_t exponent) const {
        const auto e = static_cast<std::uint32_t>(exponent % kOrder);
        return multiply(multiply(m_power[0][e & 0xff], m_power[1][(e >> 8) & 0xff]),
                        multiply(m_power[2][(e >> 16) & 0xff], m_power[3][e >> 24]));
    }

    // value^exponent.
    std::uint32_t raise(std::uint32_t value, std::uint64_t exponent) const {
        std::uint32_t result = 1;
        for (; exponent != 0; exponent >>= 1) {
            if (exponent & 1) {
                result = multiply(result, value);
            }
            value = multiply(value, value);
        }
        return result;
    }

    // The exponent of x that gives value (not 0): its remainder modulo each prime factor of the group
    // order from the subgroup of that order, joined by the Chinese remainder theorem.
    std::uint64_t logarithm(std::uint32_t value) const {
        std::uint64_t result = 0;
        for (std::size_t p = 0; p < kFactors.size(); ++p) {
            const std::uint64_t cofactor = kOrder / kFactors[p];
            const std::uint32_t element = raise(value, cofactor);
            const auto& table = m_subgroup[p];
            const auto found = std::lower_bound(table.begin(), table.end(), std::make_pair(element, std::uint32_t{0}));
            // cofactor * (cofactor^-1 mod p) is 1 modulo p and 0 modulo every other factor.
            result = (result + found->second * cofactor % kOrder * inverse(cofactor % kFactors[p], kFactors[p])) % kOrder;
        }
        return result;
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

    std::uint32_t m_reduce[4][256];
    std::uint32_t m_power[4][256];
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

// The logarithm of each changed byte's change as the last byte (bits 1 to 255; 0 unused).
struct LastByteLogs {
    std::uint64_t log[256] = {};
    LastByteLogs() {
        const CrcField& field = crcField();
        for (unsigned bits = 1; bits < 256; ++bits) {
            log[bits] = field.logarithm(reversedBits(static_cast<std::uint32_t>(get_crc_table()[bits])));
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

std::uint32_t SGCrc32::byteChange(std::uint8_t bits, std::uint64_t after) {
    const CrcField& field = crcField();
    return reversedBits(field.multiply(reversedBits(lastByteChange(bits)), field.power(8 * (after % CrcField::kOrder))));
}

std::uint32_t SGCrc32::combine(std::uint32_t first, std::uint32_t second, std::uint64_t length) {
    const CrcField& field = crcField();
    return reversedBits(field.multiply(reversedBits(first), field.power(8 * (length % CrcField::kOrder)))) ^ second;
}

// A byte's change k bytes from the end is its last-byte change times x^(8k): so k is the difference's
// logarithm less that change's, over 8, modulo the group order (where 8 * 2^29 is 1). Short runs walk
// the difference back one following byte at a time (undoing oneByteEarlier): where it is then a last
// byte's change, that byte explains it.
std::vector<std::pair<std::size_t, std::uint8_t>> SGCrc32::singleByteChanges(std::uint32_t difference,
                                                                              std::size_t length) {
    std::vector<std::pair<std::size_t, std::uint8_t>> found;
    if (difference != 0 && length > kWalkedBack && length < CrcField::kOrder) {
        const std::uint64_t logarithm = crcField().logarithm(reversedBits(difference));
        const LastByteLogs& logs = lastByteLogs();
        std::vector<std::pair<std::uint64_t, std::uint8_t>> after;
        for (unsigned bits = 1; bits < 256; ++bits) {
            const std::uint64_t apart = (logarithm + CrcField::kOrder - logs.log[bits]) % CrcField::kOrder;
            const std::uint64_t bytes = (apart << 29) % CrcField::kOrder;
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
    for (std::size_t after = 0; difference != 0 && after < length; ++after) {
        const std::uint8_t index = tables.indexOfTop[difference >> 24];
        const std::uint32_t entry = tables.slice[0][index];
        if (entry == difference) {
            found.emplace_back(length - 1 - after, index);
        }
        difference = ((difference ^ entry) << 8) | index;
    }
    return found;
}

} // namespace sg
