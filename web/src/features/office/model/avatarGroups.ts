// Avatars drawn on top of each other become one group: boxes that overlap,
// directly or through a chain of others, are shown once as a counted button.

export type AvatarBox = { id: string; kind: "human" | "agent"; x: number; y: number; width: number; height: number };
export type AvatarGroup = { ids: string[]; x: number; y: number };

function overlap(a: AvatarBox, b: AvatarBox): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** Groups of two or more overlapping boxes, each at the mean of its boxes' centres; ids keep the boxes' order. */
export function groupOverlappingAvatars(boxes: readonly AvatarBox[]): AvatarGroup[] {
  const parent = boxes.map((_, index) => index);
  const root = (index: number): number => {
    while (parent[index] !== index) index = parent[index] = parent[parent[index]];
    return index;
  };
  for (let i = 0; i < boxes.length; i += 1)
    for (let j = i + 1; j < boxes.length; j += 1) if (overlap(boxes[i], boxes[j])) parent[root(j)] = root(i);
  const members = new Map<number, AvatarBox[]>();
  boxes.forEach((box, index) => members.set(root(index), [...(members.get(root(index)) ?? []), box]));
  return [...members.values()]
    .filter((group) => group.length > 1)
    .map((group) => ({
      ids: group.map((box) => box.id),
      x: group.reduce((sum, box) => sum + box.x + box.width / 2, 0) / group.length,
      y: group.reduce((sum, box) => sum + box.y + box.height / 2, 0) / group.length,
    }));
}

/** The faces a group button shows: humans first, up to three, with the agents among them split before and after. */
export function groupFaces<P extends { kind: "human" | "agent" }>(members: readonly P[], limit = 3): P[] {
  const humans = members.filter((member) => member.kind === "human").slice(0, limit);
  const agents = members.filter((member) => member.kind === "agent").slice(0, limit - humans.length);
  const before = Math.ceil(agents.length / 2);
  return [...agents.slice(0, before), ...humans, ...agents.slice(before)];
}
