// TRange: a closed range of values, from min to max (scripts see it as the table {min, max}).
#pragma once

template <class T> struct TRange {
    T min{};
    T max{};
};
