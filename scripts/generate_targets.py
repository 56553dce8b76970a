#!/usr/bin/env python3
"""Writes assets/targets/targets.json, the target catalogue shipped with Tavik Et.

The faces are described below in millimetres, the way the rule books give them;
this script turns each description into a catalogue entry with its drawing
elements. Run it from anywhere:

    python3 scripts/generate_targets.py          # rewrite the catalogue
    python3 scripts/generate_targets.py --check  # fail if the committed file is stale

Coordinates of the catalogue: origin at the centre of the rings, x to the right,
y downwards. Ring lists run from the outermost ring to the innermost.
"""

import json
import math
import sys
from pathlib import Path

OUTPUT = Path(__file__).resolve().parent.parent / "assets" / "targets" / "targets.json"

NO_COLOUR = "0x00000000"


def face(**fields):
    return fields


# (ring value, diameter) pairs, outermost first.
def rings(values, diameters):
    assert len(values) == len(diameters)
    assert all(a > b for a, b in zip(diameters, diameters[1:])), "rings must shrink inwards"
    return list(zip(values, diameters))


FACES = [
    face(
        uuid="aff90c63-1a1f-4b36-9275-a0de26e02b7f",
        en="10 m Air Rifle",
        ru="Пневматическая винтовка, 10 м",
        en2="AR 10 m",
        ru2="ВП 10 м",
        rings=rings(range(1, 11), [45.5, 40.5, 35.5, 30.5, 25.5, 20.5, 15.5, 10.5, 5.5, 0.5]),
        # The 10 is a white dot; a shot is an inner ten when the pellet removes
        # the dot completely, i.e. its centre is at most 2.0 mm from the centre.
        # With the rule "distance <= (diameter + calibre) / 2" and a 4.5 mm pellet,
        # a diameter of -0.5 mm gives exactly that limit.
        inner_ten=-0.5,
        draw_inner_ten=False,
        ten_is_dot=True,
        black=30.5,
        numbered=range(1, 9),
        card=(80.0, 80.0),
        calibre=4.5,
        line=0.15,
        shots=10,
        gun="rifle",
        positions=["prone", "kneeling", "standing"],
        position="standing",
        distances=[10],
        mode="decimalRing",
        comments=(
            "10 m air rifle face: rings 45.5 to 5.5 mm in 5 mm steps, the 10 is a 0.5 mm "
            "white dot; black 30.5 mm (rings 4 to 9); 4.5 mm pellet. "
            "innerTenRingDiameter is -0.5 mm on purpose: a shot is an inner ten when the "
            "pellet removes the white dot completely, i.e. its centre is at most 2.0 mm "
            "from the centre (a decimal 10.2 or more), and (-0.5 + 4.5) / 2 = 2.0 mm."
        ),
    ),
    face(
        uuid="c8593ce7-165a-4328-819f-68c7256f5414",
        en="10 m Air Pistol",
        ru="Пневматический пистолет, 10 м",
        en2="AP 10 m",
        ru2="ПП 10 м",
        rings=rings(range(1, 11),
                    [155.5, 139.5, 123.5, 107.5, 91.5, 75.5, 59.5, 43.5, 27.5, 11.5]),
        inner_ten=5.0,
        black=59.5,
        numbered=range(1, 9),
        card=(170.0, 170.0),
        calibre=4.5,
        line=0.15,
        shots=10,
        gun="pistol",
        positions=["standing"],
        position="standing",
        distances=[10],
        mode="fullRing",
        comments=(
            "10 m air pistol face: rings 155.5 to 11.5 mm in 16 mm steps; inner ten 5.0 mm; "
            "black 59.5 mm (rings 7 to 10); 4.5 mm pellet."
        ),
    ),
    face(
        uuid="e31895a1-4e6a-4670-8647-3c9bc8b3b45a",
        en="50 m Rifle",
        ru="Малокалиберная винтовка, 50 м",
        en2="Rifle 50 m",
        ru2="МВ 50 м",
        rings=rings(range(1, 11),
                    [154.4, 138.4, 122.4, 106.4, 90.4, 74.4, 58.4, 42.4, 26.4, 10.4]),
        inner_ten=5.0,
        black=112.4,
        numbered=range(1, 9),
        card=(250.0, 250.0),
        calibre=5.6,
        line=0.25,
        shots=10,
        gun="rifle",
        positions=["prone", "kneeling", "standing"],
        position="prone",
        distances=[50],
        mode="decimalRing",
        comments=(
            "50 m rifle face: rings 154.4 to 10.4 mm in 16 mm steps; inner ten 5.0 mm; "
            "black 112.4 mm (rings 4 to 10 and part of 3); .22 rimfire, 5.6 mm."
        ),
    ),
    face(
        uuid="f8d8bfc9-f886-4a2a-a535-fd31abc0fff6",
        en="25 m Precision / 50 m Pistol",
        ru="Пистолет, 25 м (точная) / 50 м",
        en2="Pistol 25/50 m",
        ru2="Пистолет 25/50 м",
        rings=rings(range(1, 11), [500, 450, 400, 350, 300, 250, 200, 150, 100, 50]),
        inner_ten=25.0,
        black=200.0,
        numbered=range(1, 10),
        card=(550.0, 520.0),
        calibre=5.6,
        line=0.35,
        shots=5,
        gun="pistol",
        positions=["standing"],
        position="standing",
        distances=[25, 50],
        mode="fullRing",
        comments=(
            "25 m precision and 50 m pistol face: rings 500 to 50 mm in 50 mm steps; "
            "inner ten 25 mm; black 200 mm (rings 7 to 10); .22 rimfire, 5.6 mm."
        ),
    ),
    face(
        uuid="5edca3ee-507a-4229-b222-7f4bf4cc6967",
        en="25 m Rapid Fire Pistol",
        ru="Скоростной пистолет, 25 м",
        en2="Rapid fire 25 m",
        ru2="Скоростная 25 м",
        # The face has no rings 1 to 4: the outermost ring is worth 5.
        rings=rings(range(5, 11), [500, 420, 340, 260, 180, 100]),
        inner_ten=50.0,
        black=500.0,
        numbered=range(5, 10),
        card=(550.0, 520.0),
        calibre=5.6,
        line=0.75,
        shots=5,
        gun="pistol",
        positions=["standing"],
        position="standing",
        distances=[25],
        mode="fullRing",
        comments=(
            "25 m rapid fire pistol face: rings 5 to 10 only, 500 to 100 mm in 80 mm steps; "
            "inner ten 50 mm; the whole face is black; .22 rimfire, 5.6 mm. "
            "The position of the ring numbers is drawn like the other faces."
        ),
    ),
    face(
        uuid="7c282868-6bfa-4c50-b970-0306de9cfce0",
        en="300 m Rifle",
        ru="Винтовка, 300 м",
        en2="Rifle 300 m",
        ru2="Винтовка 300 м",
        rings=rings(range(1, 11), [1000, 900, 800, 700, 600, 500, 400, 300, 200, 100]),
        inner_ten=50.0,
        black=600.0,
        numbered=range(1, 10),
        card=(1300.0, 1300.0),
        calibre=8.0,
        line=0.75,
        shots=10,
        gun="rifle",
        positions=["prone", "kneeling", "standing"],
        position="prone",
        distances=[300],
        mode="decimalRing",
        comments=(
            "300 m rifle face: rings 1000 to 100 mm in 100 mm steps; inner ten 50 mm; "
            "black 600 mm (rings 5 to 10); scored with the 8.0 mm gauge."
        ),
    ),
    face(
        uuid="3bac14cd-a973-4bd6-896f-09398199dfc5",
        en="10 m Running Target",
        ru="Движущаяся мишень, 10 м",
        en2="RT 10 m",
        ru2="ДМ 10 м",
        rings=rings(range(1, 11), [50.5, 45.5, 40.5, 35.5, 30.5, 25.5, 20.5, 15.5, 10.5, 5.5]),
        inner_ten=0.5,
        black=None,
        # Two aiming marks left and right of the rings, one for each direction
        # of run: (centre x, diameter).
        aiming_marks=[(-75.0, 15.5), (75.0, 15.5)],
        numbered=range(1, 9),
        card=(260.0, 150.0),
        calibre=4.5,
        line=0.15,
        shots=10,
        gun="rifle",
        positions=["standing"],
        position="standing",
        distances=[10],
        mode="decimalRing",
        comments=(
            "10 m running target face: rings 50.5 to 5.5 mm in 5 mm steps on white; "
            "inner ten 0.5 mm; 4.5 mm pellet. The card is drawn landscape, 260 x 150 mm, "
            "with one aiming mark on each side of the rings for the two directions of "
            "run; the size and place of the aiming marks are approximate."
        ),
    ),
]


def mm(value):
    return {"units": "mm", "value": float(value)}


def calibre(value):
    return {"units": "caliberMm", "value": float(value)}


def metres(value):
    return {"units": "meter", "value": float(value)}


def plain_rect(x, y, width, height):
    return {"height": height, "width": width, "x": x, "y": y}


def centred_square(side):
    return plain_rect(-side / 2, -side / 2, side, side)


def element(type_, category, fill="transparent", stroke="transparent", stroke_width=0.0,
            **shape):
    result = {
        "type": type_,
        "category": category,
        "fillType": fill,
        "customFillColor": NO_COLOUR,
        "strokeType": stroke,
        "customStrokeColor": NO_COLOUR,
        "strokeWidth": stroke_width,
    }
    result.update(shape)
    return result


def circle(category, diameter, cx=0.0, **paint):
    return element("ellipse", category, x=cx - diameter / 2, y=-diameter / 2, width=diameter,
                   height=diameter, **paint)


def round_up(value, step):
    return math.ceil(value / step - 1e-9) * step


def on_black(f, radius):
    """Whether a point at `radius` from the centre lies in the black."""
    return f["black"] is not None and radius < f["black"] / 2


def elements(f):
    width, height = f["card"]
    result = [element("rectangle", "background", fill="white", x=-width / 2, y=-height / 2,
                      width=width, height=height)]

    if f["black"] is not None:
        result.append(circle("black", f["black"], fill="black"))
    for cx, diameter in f.get("aiming_marks", []):
        result.append(circle("black", diameter, cx=cx, fill="black"))

    # Ring lines: white in the black, black on white.
    ring_list = f["rings"]
    for index, (value, diameter) in enumerate(ring_list):
        innermost = index == len(ring_list) - 1
        if innermost and f.get("ten_is_dot"):
            result.append(circle("scoreRing", diameter, fill="white"))
            continue
        colour = "white" if on_black(f, diameter / 2) else "black"
        result.append(circle("scoreRing", diameter, stroke=colour, stroke_width=f["line"]))

    if f.get("draw_inner_ten", True):
        diameter = f["inner_ten"]
        colour = "white" if on_black(f, diameter / 2) else "black"
        result.append(
            circle("innerTenScoreRing", diameter, stroke=colour, stroke_width=f["line"]))

    # Ring numbers on the four axes, in the band between a ring's line and the
    # next inner one.
    for index, (value, diameter) in enumerate(ring_list[:-1]):
        if value not in f["numbered"]:
            continue
        outer = diameter / 2
        inner = ring_list[index + 1][1] / 2
        font = round(0.6 * (outer - inner), 2)
        colour = "white" if on_black(f, (outer + inner) / 2) else "black"
        for direction in (0, 90, 180, 270):
            result.append(element(
                "scoreRingText", "scoreRing", stroke=colour, ringRadius=outer,
                prevRingRadius=inner, direction=direction, fontHeight=font, textRotation=0,
                bold=False, text=str(value)))
    return result


def black_bounds(f):
    if f["black"] is not None:
        return centred_square(f["black"])
    left = min(cx - d / 2 for cx, d in f["aiming_marks"])
    right = max(cx + d / 2 for cx, d in f["aiming_marks"])
    tall = max(d for _, d in f["aiming_marks"])
    return plain_rect(left, -tall / 2, right - left, tall)


def target(f):
    width, height = f["card"]
    outer_ring = f["rings"][0][1]
    # The view starts framed on the rings, with a little white around ring 1.
    bounds_side = min(round_up(outer_ring * 1.06, 0.5), width, height)
    return {
        "uuid": f["uuid"],
        "name": f["en"],
        "name2": f["en2"],
        "localizedNames": {"en": f["en"], "ru": f["ru"]},
        "localizedNames2": {"en": f["en2"], "ru": f["ru2"]},
        "comments": f["comments"],
        "scoreRings": [{"diameter": mm(d), "value": v} for v, d in f["rings"]],
        "innerTenRingDiameter": mm(f["inner_ten"]),
        "inwardScoring": False,
        "decimalScoring": f["mode"] != "fullRing",
        "calibers": [calibre(f["calibre"])],
        "defaultCaliber": calibre(f["calibre"]),
        "gunTypes": [f["gun"]],
        "defaultGunType": f["gun"],
        "enabledPositions": f["positions"],
        "defaultPosition": f["position"],
        "distances": [metres(d) for d in f["distances"]],
        "defaultDistance": metres(f["distances"][0]),
        "defaultShotsPerSerie": f["shots"],
        "defaultScoringMode": f["mode"],
        "bounds": centred_square(bounds_side),
        "blackBounds": black_bounds(f),
        "worldRect": {"height": mm(height), "width": mm(width), "x": mm(-width / 2),
                      "y": mm(-height / 2)},
        # Outline of shot marks at zoom 1 (whole card in view): about 1/500 of the card.
        "shotStrokeWidth": round(width * 0.002, 2),
        "scoreCalculatorType": "simple",
        "elements": elements(f),
    }


def dumps(value, indent=""):
    """JSON with one line per drawing element and short objects on one line, so that
    the file reads like a table."""
    compact = json.dumps(value, ensure_ascii=False)
    if isinstance(value, (dict, list)) and len(indent) + len(compact) <= 100:
        return compact
    if isinstance(value, dict):
        inner = indent + "  "
        parts = []
        for key, item in value.items():
            if key == "elements":
                lines = ",\n".join(inner + "  " + json.dumps(e, ensure_ascii=False)
                                   for e in item)
                text = "[\n" + lines + "\n" + inner + "]"
            else:
                text = dumps(item, inner)
            parts.append(inner + json.dumps(key) + ": " + text)
        return "{\n" + ",\n".join(parts) + "\n" + indent + "}"
    if isinstance(value, list) and any(isinstance(item, dict) for item in value):
        inner = indent + "  "
        return "[\n" + ",\n".join(inner + dumps(item, inner) for item in value) + "\n" + \
            indent + "]"
    return json.dumps(value, ensure_ascii=False)


def catalogue_text():
    catalogue = {"version": 1, "targets": [target(f) for f in FACES]}
    text = dumps(catalogue) + "\n"
    assert json.loads(text) == catalogue
    return text


def main(argv):
    text = catalogue_text()
    if "--check" in argv:
        if OUTPUT.read_text(encoding="utf-8") != text:
            print(f"{OUTPUT} is out of date; run {Path(__file__).name}", file=sys.stderr)
            return 1
        return 0
    OUTPUT.write_text(text, encoding="utf-8")
    print(f"wrote {OUTPUT} ({len(FACES)} targets)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
