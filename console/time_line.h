#pragma once

#include <optional>
#include <string_view>

#include "model/time.h"

// Reads "hours minutes seconds" from a typed line: three whole numbers, each after optional
// white space, with an optional sign; anything after the third number is ignored. Negative
// fields are allowed. Returns std::nullopt when a number is missing, is not a whole number,
// lies outside the 32-bit range, or when hours x 3600 + minutes x 60 + seconds does not fit
// in 32 bits. The time is carried as the three-field Time constructor does.
std::optional<Time> readTimeLine(std::string_view line);
