// The one table of keys the game keeps in the preference store. Every reader
// and writer uses these names, so that they agree on spelling and type.
//
// | key                         | type  | written when                                   |
// |-----------------------------|-------|------------------------------------------------|
// | <scene name> + "HighScore"  | int   | game over, when the run beats the best score   |
// | "CurrentPlayer"             | int   | a character is shown whose price tokens reach  |
// | "Tokens"                    | float | a token pickup is collected                    |
// | "CharactersUnlocked"        | int   | together with "CurrentPlayer"                  |
// | "TotalPowerups"             | int   | every game over                                |
// | "LongestDistance"           | int   | game over, when the run went farther           |
// | "LongestStreak"             | int   | a streak ends longer than the stored one       |
// | "LongestPowerup"            | int   | a powerup chain ends longer than the stored one|
// | "SoundVolume"               | float | a sound switch wakes up or is toggled          |
//
// Int keys are only ever read and written as ints, float keys as floats.
#pragma once

#include <string>
#include <string_view>

namespace Pillarleap::Keys {

inline constexpr std::string_view HighScoreSuffix = "HighScore";
inline constexpr std::string_view CurrentPlayer = "CurrentPlayer";
inline constexpr std::string_view Tokens = "Tokens";
inline constexpr std::string_view CharactersUnlocked = "CharactersUnlocked";
inline constexpr std::string_view TotalPowerups = "TotalPowerups";
inline constexpr std::string_view LongestDistance = "LongestDistance";
inline constexpr std::string_view LongestStreak = "LongestStreak";
inline constexpr std::string_view LongestPowerup = "LongestPowerup";
inline constexpr std::string_view SoundVolume = "SoundVolume";

// The best-score key of a scene: its name followed directly by "HighScore".
inline std::string highScore(std::string_view sceneName) {
    return std::string(sceneName) + std::string(HighScoreSuffix);
}

}  // namespace Pillarleap::Keys
