import type { TableMaterial, TableSeat } from "./sessionSnapshot";

/** The agents a prototype request starts with: the first seated one. */
export const defaultPrototypeAgents = (seats: readonly TableSeat[]) => seats.slice(0, 1).map((seat) => seat.agent_id);

/** The materials a prototype request starts with: every card but sticky notes. */
export const defaultPrototypeMaterials = (materials: readonly TableMaterial[]) =>
  materials.filter((material) => material.kind !== "sticky").map((material) => material.id);

/** The request's text: the chosen agents' names each after "@", then the request with the prompt. */
export function prototypeRequestText(
  seats: readonly TableSeat[],
  agentIds: readonly string[],
  request: (prompt: string) => string,
  prompt: string,
): string {
  const names = seats.filter((seat) => agentIds.includes(seat.agent_id)).map((seat) => `@${seat.name}`);
  return `${names.join(" ")} ${request(prompt.trim())}`;
}
