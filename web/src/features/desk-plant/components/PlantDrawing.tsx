// The plant drawn in SVG: its pot, and a stem that grows with the phase.
import type { DeskPlant } from "../model/deskPlant";

const POT_COLOURS = { terracotta: "#eb873f", ceramic: "#c7bbdc", glazed: "#71b3a2" } as const;
const HEIGHTS = [55, 75, 95, 115];

type Look = Pick<DeskPlant, "kind" | "phase" | "pot" | "stars">;
export const DEFAULT_LOOK: Look = { kind: "green", phase: 0, pot: "terracotta", stars: false };

export function PlantDrawing({ plant, tabletop = false }: { plant: Look; tabletop?: boolean }) {
  const height = HEIGHTS[plant.phase];
  const top = 180 - height;
  const leaves = plant.kind === "cactus" ? 0 : plant.phase + 1;
  return (
    <svg
      viewBox={tabletop ? "90 40 120 200" : "0 0 300 260"}
      className={tabletop ? "h-12 w-8" : "h-64 w-72"}
      role="img"
      aria-hidden={tabletop || undefined}
      data-plant-phase={plant.phase}
      data-plant-pot={plant.pot}
    >
      {plant.kind === "cactus" ? (
        <rect x={138} y={top} width={24} height={height} rx={12} fill="#4f7a52" />
      ) : (
        <path
          d={`M150 182 C 146 ${top + 40} 156 ${top + 20} 150 ${top}`}
          stroke="#4f7a52"
          strokeWidth={5}
          fill="none"
        />
      )}
      {Array.from({ length: leaves }, (_, i) => {
        const y = 170 - ((i + 1) * height) / (leaves + 1);
        const side = i % 2 === 0 ? -1 : 1;
        return (
          <ellipse
            key={i}
            cx={150 + side * 18}
            cy={y}
            rx={20}
            ry={8}
            fill="#6a9a5b"
            transform={`rotate(${side * -25} ${150 + side * 18} ${y})`}
          />
        );
      })}
      {plant.kind === "flowering" && plant.phase >= 2 ? <circle cx={150} cy={top} r={10} fill="#e77fa8" /> : null}
      <path d="M112 180 L188 180 L178 240 L122 240 Z" fill={POT_COLOURS[plant.pot]} />
      {plant.stars ? (
        <>
          <path d="M120 200 l4 8 8 1 -6 5 2 8 -8 -4 -8 4 2 -8 -6 -5 8 -1 z" fill="#d2a84a" />
          <path d="M172 206 l3 6 6 1 -4 4 1 6 -6 -3 -6 3 1 -6 -4 -4 6 -1 z" fill="#d2a84a" />
        </>
      ) : null}
    </svg>
  );
}
