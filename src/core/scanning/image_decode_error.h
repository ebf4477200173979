#pragma once

#include "core/base/app_error.h"

// Why a picture gave no code. The user sees one text for all of them; the reason lets callers and
// tests tell a file that is no picture (refused before any decoding) from a picture without a code.
class ImageDecodeError : public AppError {
public:
    enum class Reason {
        NotAnImage, // the content is no picture format we can read
        Unreadable, // missing, unreadable, truncated or too large to load
        NoCode, // a picture, but no code the decoder can read
    };

    ImageDecodeError(Reason reason, const QString &message)
        : AppError(message)
        , m_reason(reason)
    { }
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};
