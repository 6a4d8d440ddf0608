export type AgentAvatarStyle = "pixar" | "cartoon" | "scifi";

export interface BuiltInAgentAvatar {
  id: string;
  emoji: string;
  style: AgentAvatarStyle;
  /** The tile behind the emoji. */
  color: string;
  /** Translation key of its name. */
  labelKey: string;
}

function agentAvatar(id: string, emoji: string, style: AgentAvatarStyle, color: string): BuiltInAgentAvatar {
  return { id, emoji, style, color, labelKey: `agentAvatars.${id}` };
}

export const AGENT_AVATARS: readonly BuiltInAgentAvatar[] = [
  agentAvatar("spark", "✨", "pixar", "#fde68a"),
  agentAvatar("buddy", "🧸", "pixar", "#fdba74"),
  agentAvatar("lamp", "💡", "pixar", "#fef3c7"),
  agentAvatar("coral", "🐠", "pixar", "#67e8f9"),
  agentAvatar("puff", "☁️", "pixar", "#bae6fd"),
  agentAvatar("star", "🌟", "pixar", "#c4b5fd"),
  agentAvatar("owl", "🦉", "cartoon", "#d6d3d1"),
  agentAvatar("fox", "🦊", "cartoon", "#fed7aa"),
  agentAvatar("cat", "🐱", "cartoon", "#e2e8f0"),
  agentAvatar("bunny", "🐰", "cartoon", "#fbcfe8"),
  agentAvatar("panda", "🐼", "cartoon", "#e2e8f0"),
  agentAvatar("dragon", "🐲", "cartoon", "#86efac"),
  agentAvatar("wizard", "🧙", "cartoon", "#c4b5fd"),
  agentAvatar("bot", "🤖", "scifi", "#cbd5e1"),
  agentAvatar("rocket", "🚀", "scifi", "#1e3a8a"),
  agentAvatar("code", "💻", "scifi", "#0f172a"),
  agentAvatar("visor", "🕶️", "scifi", "#312e81"),
  agentAvatar("droid", "🦾", "scifi", "#334155"),
  agentAvatar("nebula", "🪐", "scifi", "#1e1b4b"),
  agentAvatar("alien", "👽", "scifi", "#14532d"),
];

export const DEFAULT_AGENT_AVATAR = "spark";

export type UserAvatarStyle = "nature" | "atelier" | "travel";

export interface PresetUserAvatar {
  id: string;
  emoji: string;
  style: UserAvatarStyle;
  /** Translation key of its name. */
  labelKey: string;
}

const userAvatars = (style: UserAvatarStyle, entries: string) =>
  entries.split(" ").map((entry) => {
    const [id, emoji] = entry.split(":");
    return { id, emoji, style, labelKey: `avatars.${id}` };
  });

export const USER_AVATARS: readonly PresetUserAvatar[] = [
  ...userAvatars("nature", "fern:🌿 oak:🌳 pebble:🪨 wave:🌊 sun:☀️ moss:🌾"),
  ...userAvatars("atelier", "ink:✒️ clay:🏺 linen:🧺 brass:🪙 slate:📜 amber:🪷"),
  ...userAvatars("travel", "compass:🧭 lighthouse:🚨 balloon:🎈 trail:🥾 harbor:⚓ atlas:🗺️"),
];

export function presetUserAvatar(id: string | null | undefined): PresetUserAvatar | undefined {
  return USER_AVATARS.find((avatar) => avatar.id === id);
}

export const UPLOAD_PREFIX = "upload:";
export const AVATAR_EXTENSIONS = ["jpg", "png", "webp", "gif"] as const;
export type AvatarExtension = (typeof AVATAR_EXTENSIONS)[number];
export const USER_AVATAR_MAX_BYTES = 2 * 1024 * 1024;

const UUID = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";
const EXTENSION = `(?:${AVATAR_EXTENSIONS.join("|")})`;
const AGENT_UPLOAD = new RegExp(`^upload:${UUID}/${UUID}/${UUID}\\.${EXTENSION}$`);
// People's photos may also be stored as ".jpeg".
const USER_UPLOAD = new RegExp(`^upload:${UUID}/avatar\\.(?:jpeg|${AVATAR_EXTENSIONS.join("|")})$`, "i");

export function builtInAgentAvatar(id: string): BuiltInAgentAvatar | undefined {
  return AGENT_AVATARS.find((avatar) => avatar.id === id);
}

/** A built-in avatar id or an agent upload reference. */
export function isValidAgentAvatar(value: unknown): value is string {
  return typeof value === "string" && (builtInAgentAvatar(value) !== undefined || AGENT_UPLOAD.test(value));
}

export function agentAvatarOrDefault(value: unknown): string {
  return isValidAgentAvatar(value) ? value : DEFAULT_AGENT_AVATAR;
}

/** Where an agent picture uploaded by a user of an account is stored, as the avatar value. */
export function agentUploadAvatar(accountId: string, userId: string, extension: AvatarExtension): string {
  return `${UPLOAD_PREFIX}${accountId}/${userId}/${crypto.randomUUID()}.${extension}`;
}

export function userUploadAvatar(userId: string, extension: AvatarExtension): string {
  return `${UPLOAD_PREFIX}${userId}/avatar.${extension}`;
}

/** A person's uploaded photo reference (not a preset). */
export function isUserUploadAvatar(value: unknown): value is string {
  return typeof value === "string" && USER_UPLOAD.test(value);
}

export function isValidUserAvatar(value: unknown): value is string {
  return typeof value === "string" && (presetUserAvatar(value) !== undefined || USER_UPLOAD.test(value));
}

/** The storage path inside the avatar bucket of an upload reference, or null for a built-in one. */
export function uploadedAvatarPath(value: string): string | null {
  return value.startsWith(UPLOAD_PREFIX) ? value.slice(UPLOAD_PREFIX.length) : null;
}
