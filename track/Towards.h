// Piece kinds and headings of the track, stored as 32-bit integers.
#pragma once

#include <cstdint>
#include <optional>

namespace rw {

enum class Towards : std::int32_t {
    TurnLeft = 0,
    TurnRight = 1,
    Straight = 2,
    ObstacleTop = 3,
    Lava = 4,
    ObstacleBot = 5,
    StraightMid = 6,
    StraightLong = 7,
};

enum class Direction : std::int32_t {
    PosX = 0,
    PosZ = 1,
    NegX = 2,
    NegZ = 3,
};

// Yaw in degrees of a piece laid along the heading; none for a value outside the four headings.
inline std::optional<float> YawOf(Direction d) {
    switch (d) {
        case Direction::PosX:
            return 90.0f;
        case Direction::PosZ:
            return 0.0f;
        case Direction::NegX:
            return 270.0f;
        case Direction::NegZ:
            return 180.0f;
    }
    return std::nullopt;
}

inline std::optional<Direction> AfterRightTurn(Direction d) {
    switch (d) {
        case Direction::PosX:
            return Direction::NegZ;
        case Direction::PosZ:
            return Direction::PosX;
        case Direction::NegX:
            return Direction::PosZ;
        case Direction::NegZ:
            return Direction::NegX;
    }
    return std::nullopt;
}

inline std::optional<Direction> AfterLeftTurn(Direction d) {
    switch (d) {
        case Direction::PosX:
            return Direction::PosZ;
        case Direction::PosZ:
            return Direction::NegX;
        case Direction::NegX:
            return Direction::NegZ;
        case Direction::NegZ:
            return Direction::PosX;
    }
    return std::nullopt;
}

}  // namespace rw
