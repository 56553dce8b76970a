#pragma once

#include <QByteArray>

#include "targets/target_definition.h"

namespace tavik {

// The live view's picture of a face: the face painter's elements, without shots, as an SVG
// document whose user units are face millimetres.

// Half the side of the square the SVG shows: the square centred on the rings that holds the
// face's whole worldRect. 0 for an empty worldRect.
[[nodiscard]] double faceExtentMm(const TargetDefinition& target);

// Half the side of the square the page opens on: the square centred on the rings that holds
// the face's bounds, the part of the card the window's target view starts with (the rings, not
// the whole card). Never more than faceExtentMm; faceExtentMm when the face gives no bounds.
[[nodiscard]] double faceViewMm(const TargetDefinition& target);

// The SVG of the face: viewBox [-e, -e, 2e, 2e] with e = faceExtentMm, the centre of the rings
// at 0,0, y downwards, drawn in the printed (light) colours so that it does not follow the
// window's theme. Drawn once per face: later calls for the same face id return the first
// drawing, unless the definition at that id changed.
[[nodiscard]] QByteArray faceSvg(const TargetDefinition& target);

}  // namespace tavik
