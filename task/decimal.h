// Decimal literals read exactly: the value of the digits times a power of ten, rounded once to the
// extended format's 64-bit significand, ties to even, the same on every processor. It fails by
// returning false for a value beyond the extended range.
#pragma once

#include <cstddef>
#include <cstdint>

// value = digits (decimal, '0'..'9', count of them) * 10^scale. On success `significand` holds
// the rounded 64-bit significand (its top bit set) and the value is significand * 2^exponent;
// zero gives significand 0. Values below the extended range's smallest normal come back as zero
// (storage makes them 0 long before). False above the extended range.
bool decimal_to_binary(const char* digits, size_t count, int scale, uint64_t& significand,
                       int& exponent);
