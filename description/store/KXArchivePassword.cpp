/*
 * Turns a key text into a password by base64-decoding it and applying a repeating mask. The decode
 * buffer, a failed construction, move assignment and the destructor each overwrite the bytes
 * before giving them up.
 */
#include "description/store/KXArchivePassword.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "engine/base/Base64Utils.h"

namespace {

// Zeros memory in a way the compiler may not drop.
void wipeBytes(void* bytes, std::size_t length)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < length; ++i) {
        p[i] = 0;
    }
}

} // namespace

KXArchivePassword::KXArchivePassword(const std::string& keyText, const KXArchiveSettings::Mask& mask)
{
    if (keyText.empty()) {
        return;
    }
    unsigned char* decoded = nullptr;
    const std::size_t length = sg::Base64Utils::decode(reinterpret_cast<const unsigned char*>(keyText.data()),
                                                       keyText.size(), &decoded);
    bool valid = decoded != nullptr && length > 0;
    if (valid) {
        // Sized once in advance, since growing the string could leave unwiped copies in freed
        // memory.
        m_text.resize(length);
        for (std::size_t i = 0; i < length; ++i) {
            // The mask repeats: decoded byte 9 meets mask byte 1.
            const unsigned char byte = static_cast<unsigned char>(decoded[i] ^ mask[i % mask.size()]);
            valid = valid && byte != 0;
            m_text[i] = static_cast<char>(byte);
        }
    }
    if (decoded != nullptr) {
        wipeBytes(decoded, length);
        delete[] decoded;
    }
    if (!valid) {
        // The destructor does not run when a constructor throws, so the bytes are wiped here.
        wipe();
        throw std::runtime_error("Invalid archive key");
    }
}

KXArchivePassword::KXArchivePassword(KXArchivePassword&& other) noexcept
{
    m_text.swap(other.m_text);
}

KXArchivePassword& KXArchivePassword::operator=(KXArchivePassword&& other) noexcept
{
    if (this != &other) {
        // Done before the swap, which would otherwise hand the old password to the other object.
        wipe();
        m_text.swap(other.m_text);
    }
    return *this;
}

KXArchivePassword::~KXArchivePassword()
{
    wipe();
}

void KXArchivePassword::wipe()
{
    if (!m_text.empty()) {
        // Must precede clear(), after which the size is gone.
        wipeBytes(&m_text[0], m_text.size());
    }
    m_text.clear();
}
