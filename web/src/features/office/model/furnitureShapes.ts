// What each piece of furniture is built from, as plain data: boxes and
// cylinders in fixed colours, placed in the item's own frame. The 3D scene
// turns them into meshes; the plan measures them without loading three.js.
import { deskSeatPositions, itemSeats, itemSize, type OfficeItem } from "./officeItems";

/** A primitive standing on its base: (x, z) is the centre of its foot, y the height of its base. */
type Placed = { x: number; y: number; z: number; color: string; seat: boolean };
/** A box of width w (along x), height h and depth d (along z). */
export type FurnitureBox = Placed & { kind: "box"; w: number; h: number; d: number };
/** An upright cylinder drawn with `segments` sides. */
export type FurnitureCylinder = Placed & { kind: "cylinder"; radius: number; h: number; segments: number };
export type FurnitureShape = FurnitureBox | FurnitureCylinder;
type Shape = FurnitureShape;

function box(w: number, h: number, d: number, x: number, y: number, z: number, color: string, seat = false): Shape {
  return { kind: "box", w, h, d, x, y, z, color, seat };
}

function cylinder(radius: number, h: number, x: number, y: number, z: number, color: string, segments = 16): Shape {
  return { kind: "cylinder", radius, h, segments, x, y, z, color, seat: false };
}

function chair(x: number, z: number, color = "#708e9c"): Shape[] {
  return [
    box(26, 4, 26, x, 24, z, color, true),
    box(26, 22, 4, x, 28, z + 11, color, true),
    cylinder(2, 24, x, 0, z, "#525e59"),
  ];
}

const FAMILY_COLOURS: Array<[string[], string[]]> = [
  [
    ["bookcase", "cabinet", "floor-lamp", "coffee-table", "rug", "divider"],
    ["#c6a77c", "#e9e2d5", "#525e59"],
  ],
  [
    ["server-rack", "network-rack", "printer-3d"],
    ["#35474e", "#60757c", "#9fd49a"],
  ],
  [
    ["dental-chair", "exam-table", "medical-cart", "ultrasound"],
    ["#e3ebea", "#79aaa9", "#a7b9bd"],
  ],
  [
    ["car-lift", "workbench", "tool-cabinet", "drill-press", "compressor", "cnc-machine"],
    ["#60757c", "#35474e", "#dfad60"],
  ],
  [
    ["treadmill", "exercise-bike", "weight-bench", "dumbbell-rack"],
    ["#62777d", "#34474e", "#759c92"],
  ],
  [
    ["kitchen-counter", "refrigerator", "stove", "kitchen-island"],
    ["#e8e8dc", "#9aafb1", "#c4a57e"],
  ],
  [
    ["waiting-bench", "reception-desk", "magazine-rack", "water-dispenser"],
    ["#7c9498", "#8eaaa0", "#e8e9df"],
  ],
];

const FURNITURE_HEIGHTS: Record<string, number> = {
  bookcase: 90,
  cabinet: 60,
  "floor-lamp": 88,
  "coffee-table": 24,
  rug: 1,
  divider: 80,
  "server-rack": 90,
  "network-rack": 72,
  refrigerator: 90,
  "car-lift": 60,
};

/** The primitives of one item in its own frame: origin at the top-left corner of its unrotated box, y up. */
export function furnitureShapes(item: OfficeItem): Shape[] {
  const { w, h } = itemSize(item);
  const cx = w / 2;
  const cz = h / 2;
  switch (item.type) {
    case "desk": {
      const parts = [box(w, 4, h, cx, 48, cz, "#d8bc90"), box(w - 10, 4, 4, cx, 20, cz, "#e6e8e3")];
      for (const [lx, lz] of [
        [4, 4],
        [w - 4, 4],
        [4, h - 4],
        [w - 4, h - 4],
      ])
        parts.push(box(4, 48, 4, lx, 0, lz, "#e6e8e3"));
      for (const spot of deskSeatPositions(item)) {
        parts.push(...chair(spot.x, spot.y));
        const mx = Math.min(Math.max(spot.x, 12), w - 12);
        const mz = Math.min(Math.max(spot.y, 10), h - 10);
        parts.push(box(22, 14, 2, mx, 54, mz + (spot.facing === "up" ? -6 : 6), "#31586a"));
      }
      return parts;
    }
    case "meeting":
      return [
        cylinder(48, 4, cx, 44, cz, "#d8bc90", 24),
        cylinder(6, 44, cx, 0, cz, "#525e59"),
        ...[0, 1, 2, 3].flatMap((i) =>
          chair(cx + Math.sin((i * Math.PI) / 2) * 72, cz - Math.cos((i * Math.PI) / 2) * 72),
        ),
      ];
    case "cafe":
      return [
        box(w, 46, h, cx, 0, cz, "#b8aa91"),
        box(w, 3, h + 4, cx, 46, cz, "#eee7da"),
        box(20, 20, 16, 20, 49, cz, "#35434a"),
      ];
    case "lounge":
    case "armchair": {
      const color = item.color ?? "#b6c3ae";
      const parts = [box(w, 20, h * 0.7, cx, 0, cz + h * 0.15, color, true), box(w, 36, 10, cx, 0, 5, color)];
      if (item.type === "lounge") parts.push(box(70, 20, 40, cx, 0, h + 10, "#d8bc90"));
      return parts;
    }
    case "presentation":
      return [
        box(128, 72, 4, cx, 16, 10, "#2d3940"),
        box(20, 50, 16, cx + 100, 0, 70, "#525e59"),
        ...itemSeats({ ...item, x: 0, y: 0, rotation: undefined })
          .slice(1)
          .flatMap((seat) => chair(seat.x, seat.y)),
      ];
    case "arcade": {
      // A game table: a pedestal, a top with a screen set into it and a button rail, four stools at the seats.
      const stools = [0, 1, 2, 3].flatMap((i) => {
        const x = cx + Math.sin((i * Math.PI) / 2) * 76;
        const z = cz - Math.cos((i * Math.PI) / 2) * 76;
        return [cylinder(14, 4, x, 26, z, "#708e9c"), cylinder(3, 26, x, 0, z, "#525e59")];
      });
      stools.forEach((part, index) => (part.seat = index % 2 === 0));
      return [
        box(60, 36, 60, cx, 0, cz, "#35434a"),
        box(120, 6, 120, cx, 36, cz, "#4b3f72"),
        box(86, 1, 86, cx, 42, cz, "#1c2a3a"),
        box(96, 2, 8, cx, 42, cz + 50, "#f7b32b"),
        box(96, 2, 8, cx, 42, cz - 50, "#ef476f"),
        box(8, 2, 96, cx + 50, 42, cz, "#06a77d"),
        box(8, 2, 96, cx - 50, 42, cz, "#3976e8"),
        ...stools,
      ];
    }
    case "plant": {
      const scale = item.scale ?? 1;
      return [
        cylinder(14 * scale, 22 * scale, cx, 0, cz, item.potColor ?? "#e1d8c9"),
        cylinder(22 * scale, 34 * scale, cx, 22 * scale, cz, "#4f7a52", 10),
      ];
    }
    default: {
      const palette = FAMILY_COLOURS.find(([types]) => types.includes(item.type))?.[1] ?? [
        "#c6a77c",
        "#e9e2d5",
        "#525e59",
      ];
      const height = FURNITURE_HEIGHTS[item.type] ?? 46;
      return [box(w, height, h, cx, 0, cz, palette[0]), box(w * 0.8, 2, h * 0.8, cx, height, cz, palette[1])];
    }
  }
}
