#!/usr/bin/env bash
# Writes the loot sprites (chests, glows, beams, sparks, hints) into assets/LootKit as rows of
# characters: palette lines "C=#rrggbb[aa]" (and for a sliced sprite "border=L,B,R,T" in pixels), a line
# "---", then the rows, first row on top.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/assets/LootKit"
mkdir -p "$out"

sprite() { cat > "$out/$1.txt"; }

sprite chest_closed <<'EOF'
O=#2a1e14
W=#8a5a32
w=#6b4226
G=#f2c45a
g=#b07c30
---
..OOOOOOOOOOOOOOOOOOOOOOOOOOOO..
.OWWWWWWWWWWWWWWWWWWWWWWWWWWWWO.
OWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWO
OWwwwwwwwwwwwwwwwwwwwwwwwwwwwwWO
OGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGO
OggggggggggggggggggggggggggggggO
OWWWWWWWWWWWWWOGGOWWWWWWWWWWWWWO
OWWWWWWWWWWWWWOGgOWWWWWWWWWWWWWO
OWwwwwwwwwwwwwOOOOwwwwwwwwwwwwWO
OWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWO
OWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWO
OWwwwwwwwwwwwwwwwwwwwwwwwwwwwwWO
OGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGO
OggggggggggggggggggggggggggggggO
.OOOOOOOOOOOOOOOOOOOOOOOOOOOOOO.
EOF

sprite chest_open <<'EOF'
O=#2a1e14
W=#8a5a32
w=#6b4226
G=#f2c45a
g=#b07c30
D=#1a120c
Y=#ffe89a
---
..OOOOOOOOOOOOOOOOOOOOOOOOOOOO..
.OWWWWWWWWWWWWWWWWWWWWWWWWWWWWO.
OWwwwwwwwwwwwwwwwwwwwwwwwwwwwwWO
OGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGO
.OOOOOOOOOOOOOOOOOOOOOOOOOOOOOO.
ODDDDDDDDDYYDDDDDDDDYYDDDDDDDDDO
ODDDDDYYDDDDDDDYYDDDDDDDYYDDDDDO
OWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWO
OWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWO
OWwwwwwwwwwwwwwwwwwwwwwwwwwwwwWO
OGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGO
OggggggggggggggggggggggggggggggO
.OOOOOOOOOOOOOOOOOOOOOOOOOOOOOO.
EOF

sprite chest_aura <<'EOF'
a=#ffffff30
b=#ffffff70
c=#ffffffa8
---
..................................aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..................................
......................aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa......................
...............aaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaaaaaaaaaaaaa...............
..........aaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaaaaaa..........
.......aaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaaa.......
....aaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbccccccccccccccccccccccbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaa....
..aaaaaaaaaaaaabbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccbbbbbbbbbbbbbbbbbaaaaaaaaaaaaa..
.aaaaaaaaaaaabbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccbbbbbbbbbbbbbbbbaaaaaaaaaaaa.
aaaaaaaaaaaaabbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccbbbbbbbbbbbbbbbaaaaaaaaaaaaa
aaaaaaaaaaaaabbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccbbbbbbbbbbbbbbbaaaaaaaaaaaaa
.aaaaaaaaaaaabbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccbbbbbbbbbbbbbbbbaaaaaaaaaaaa.
..aaaaaaaaaaaaabbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccbbbbbbbbbbbbbbbbbaaaaaaaaaaaaa..
....aaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbccccccccccccccccccccccbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaa....
.......aaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaaa.......
..........aaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaaaaaa..........
...............aaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbaaaaaaaaaaaaaaaaaaaaaaaaa...............
......................aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa......................
..................................aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..................................
EOF

sprite loot_beam <<'EOF'
a=#ffffff30
b=#ffffff70
c=#ffffffb0
---
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
..abcba..
.aabcbaa.
EOF

sprite loot_hint <<'EOF'
O=#2a1e14
W=#ece3cf
---
..OOOOOOOOO..
.OWWWWWWWWWO.
OWWWOOOOOWWWO
OWWWOWWWOWWWO
OWWWOWWWOWWWO
OWWWOWWWOWWWO
OWWWOOOOOWWWO
.OWWWWWWWWWO.
..OOOWWWOOO..
....OWWWO....
.....OWO.....
......O......
EOF

sprite shop_hint <<'EOF'
O=#2a1e14
Y=#f2c45a
y=#b07c30
---
....OOOOOOO....
..OOYYYYYYYOO..
.OYYYYyYyYYYYO.
.OYYYyYYYyYYYO.
OYYYYyYYYYYYYYO
OYYYYYyYYYYYYYO
OYYYYYYyyYYYYYO
OYYYYYYYYyYYYYO
OYYYYYYYYYyYYYO
.OYYYyYYYyYYYO.
.OYYYYyyyYYYYO.
..OOYYYYYYYOO..
....OOOOOOO....
EOF

sprite loot_spark_l <<'EOF'
W=#ffffff
---
.W.
WWW
.W.
EOF

sprite loot_spark_s <<'EOF'
W=#ffffff
---
W
EOF

sprite loot_dust <<'EOF'
a=#ffffff60
b=#ffffffa0
---
.aa.
abba
.aa.
EOF

sprite loot_glow <<'EOF'
a=#ffffff50
b=#ffffffa0
c=#ffffffe0
---
....aaaaaaaa....
..aabbbbbbbbaa..
.abbbccccccbbba.
..aabbbbbbbbaa..
....aaaaaaaa....
EOF

sprite loot_pouch <<'EOF'
O=#2a1e14
B=#8a5a32
b=#6b4226
T=#ece3cf
---
....OOOO....
...OTTTTO...
....OBBO....
..OOBBBBOO..
.OBBBBBBBBO.
OBBBBBBBBBBO
OBBBBBBBBBBO
OBbBBBBBBbBO
.ObbbbbbbbO.
..OOOOOOOO..
EOF
sprite ui_rarity_frame <<'EOF'
# a white ring tinted by the item's rarity colour; sliced at four pixels
border=4,4,4,4
O=#1e1512
W=#ffffff
w=#ffffff80
---
.OOOOOOOOOOOOOO.
OWWWWWWWWWWWWWWO
OWwwwwwwwwwwwwWO
OWw..........wWO
OWw..........wWO
OWw..........wWO
OWw..........wWO
OWw..........wWO
OWw..........wWO
OWw..........wWO
OWw..........wWO
OWw..........wWO
OWw..........wWO
OWwwwwwwwwwwwwWO
OWWWWWWWWWWWWWWO
.OOOOOOOOOOOOOO.
EOF

echo "loot sprites written to $out"
