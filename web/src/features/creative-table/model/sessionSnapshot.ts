/** A drawn line over an image: width and points as fractions of the image's width and height. */
export type Stroke = { color: string; width: number; points: Array<{ x: number; y: number }> };

/** A creative table as one read of the backend answers it. */
export type TableMaterial = {
  id: string;
  kind: "idea" | "proposal" | "reference" | "sticky";
  title: string;
  body: string;
  agent_id: string | null;
  author_user_id: string | null;
  image_storage_path: string | null;
  annotations?: Stroke[];
  sticky_color: string | null;
  revision: number;
  position_x: number;
  position_y: number;
  position_revision: number;
  z_index: number;
  prototype_version: number | null;
  updated_at: string;
};
export type TableVote = { material_id: string; user_id: string | null; agent_id: string | null; value: 1 | -1 };
export type TableMessage = {
  id: string;
  sender_user_id: string | null;
  sender_name: string | null;
  agent_id: string | null;
  source: string;
  purpose: string;
  body: string;
  material_ids: string[];
  material_scope?: string | null;
  reply_message_id?: string | null;
  reply_material_id?: string | null;
  trigger_message_id?: string | null;
  summary_agent_id?: string | null;
  summary_fingerprint?: string | null;
  round_number?: number;
  created_at: string;
};
export type TableSeat = {
  agent_id: string;
  runner_user_id: string;
  name: string;
  avatar: string;
  is_tobbin: boolean;
  joined_at?: string | null;
};
export type TableTurn = {
  message_id: string;
  agent_id: string;
  execution_id: string;
  status: string;
  stage: string;
  draft_text?: string;
  error: string | null;
  retry_requested?: boolean;
  result?: unknown;
};
export type TableSession = {
  id: string;
  account_id: string;
  project_id: string | null;
  project_name: string | null;
  host_user_id: string | null;
  analysis_id?: string | null;
  analysis_revision?: number | null;
  plan_version?: number | null;
  title: string;
  status: "active" | "ended";
  round_number?: number;
  updated_at: string;
};
export type SessionSnapshot = {
  session: TableSession | null;
  canvas_fingerprint: string;
  agents: TableSeat[];
  materials: TableMaterial[];
  votes: TableVote[];
  messages: TableMessage[];
  turns: TableTurn[];
  task_links: Array<{ task_id: string; project_id: string; name: string; task_number: number }>;
};

export const EMPTY_SNAPSHOT: SessionSnapshot = {
  session: null,
  canvas_fingerprint: "",
  agents: [],
  materials: [],
  votes: [],
  messages: [],
  turns: [],
  task_links: [],
};

/** Likes and dislikes of a material, people and agents apart, and the user's own vote. */
export function voteTally(votes: readonly TableVote[], materialId: string, userId: string | null) {
  const mine = votes.filter((vote) => vote.material_id === materialId);
  const likes = mine.filter((vote) => vote.value === 1).length;
  const dislikes = mine.length - likes;
  const own = mine.find((vote) => vote.user_id !== null && vote.user_id === userId)?.value ?? 0;
  return { likes, dislikes, net: likes - dislikes, own };
}

/** The materials a summary may use: those on the table whose vote total is not negative. */
export function summaryMaterialIds(snapshot: Pick<SessionSnapshot, "materials" | "votes">): Set<string> {
  return new Set(
    snapshot.materials
      .filter((material) => voteTally(snapshot.votes, material.id, null).net >= 0)
      .map((material) => material.id),
  );
}

/** The value a press of like (1) or dislike (-1) sends: pressing one's own vote withdraws it. */
export function nextVote(own: number, pressed: 1 | -1): 1 | -1 | 0 {
  return own === pressed ? 0 : pressed;
}

/** The prototype to confirm: the most voted, then the latest updated, then the greatest id. */
export function prototypeCandidate(snapshot: SessionSnapshot): TableMaterial | null {
  const prototypes = snapshot.materials.filter((material) => material.prototype_version !== null);
  const total = (id: string) => voteTally(snapshot.votes, id, null).net;
  return (
    [...prototypes].sort(
      (a, b) => total(b.id) - total(a.id) || b.updated_at.localeCompare(a.updated_at) || b.id.localeCompare(a.id),
    )[0] ?? null
  );
}

/** An idea's title and body from its text: the first line is the title, cut to 160 characters with "…". */
export function ideaFromText(text: string): { title: string; body: string } {
  const trimmed = text.trim();
  const breakAt = trimmed.indexOf("\n");
  const first = breakAt < 0 ? trimmed : trimmed.slice(0, breakAt);
  if (first.length > 160) return { title: `${first.slice(0, 159)}…`, body: trimmed };
  return { title: first, body: breakAt < 0 ? "" : trimmed.slice(breakAt + 1).trim() };
}

const KEY_STEP = 15;
const KEY_MARGIN = 10;
const KEY_MOVES: Record<string, [number, number]> = {
  ArrowLeft: [-KEY_STEP, 0],
  ArrowRight: [KEY_STEP, 0],
  ArrowUp: [0, -KEY_STEP],
  ArrowDown: [0, KEY_STEP],
};

/**
 * Where an arrow key moves a sheet: 15 px its way, kept 10 px inside the
 * board on every side; null for another key.
 */
export function keyboardMove(
  key: string,
  at: { x: number; y: number },
  sheet: { width: number; height: number },
  board: { width: number; height: number },
): { x: number; y: number } | null {
  const step = KEY_MOVES[key];
  if (!step) return null;
  const clamp = (value: number, size: number, room: number) =>
    Math.max(KEY_MARGIN, Math.min(value, Math.max(KEY_MARGIN, room - size - KEY_MARGIN)));
  return { x: clamp(at.x + step[0], sheet.width, board.width), y: clamp(at.y + step[1], sheet.height, board.height) };
}
