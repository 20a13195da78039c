// The pose angles of a crew figure's action: standing, bending forward, seated, kneeling at
// work, cheering, and raising what it holds in front of the chest.
#pragma once

#include "szenen/buehne/gerippe.h"

namespace quorvalen {

// Action kinds.
namespace handlung {
inline constexpr std::uint32_t STEHEN = 0;
inline constexpr std::uint32_t VORBEUGEN = 1;  // a: 0..1
inline constexpr std::uint32_t SITZEN = 2;
inline constexpr std::uint32_t KNIEN = 3;       // a: 0..2, how far he leans into the work
inline constexpr std::uint32_t JUBELN = 4;      // a: phase of the arm swing
inline constexpr std::uint32_t HOCHHALTEN = 5;  // a: 0 in front of the chest .. 1 raised; b: the cheer's phase
}  // namespace handlung

// becken, vorbeugen, then pairs (side +x, side -x): huefte, knie, schulter, abspreizen,
// ellbogen. An unknown kind stands.
FigurPose figure_pose(const Aktion& aktion);

// The figure's skeleton in the pose of its own action.
Gerippe skeleton_of(const Figur& figur);

}  // namespace quorvalen
