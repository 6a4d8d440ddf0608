// The reactions people send in a room chat; the expression is the portrait hint the live floor uses.
export const OFFICE_REACTIONS = [
  { id: "happy", label: "Felice", emoji: "😊", expression: "a warm, clearly happy smile" },
  {
    id: "sad",
    label: "Triste",
    emoji: "😢",
    expression: "a clearly sad, downcast expression with lowered eyebrows and mouth corners",
  },
  {
    id: "laugh",
    label: "Risata",
    emoji: "😂",
    expression: "a joyful, unmistakable laugh with a naturally open smiling mouth and crinkled eyes",
  },
  { id: "approve", label: "D’accordo", emoji: "👍", expression: "an approving smile" },
  { id: "clap", label: "Applauso", emoji: "👏", expression: "a proud, appreciative smile" },
  { id: "wave", label: "Saluto", emoji: "👋", expression: "a welcoming smile" },
  { id: "love", label: "Cuore", emoji: "❤️", expression: "a warm, affectionate smile" },
  { id: "celebrate", label: "Festeggia", emoji: "🎉", expression: "a delighted, celebratory expression" },
  { id: "fire", label: "Fuoco", emoji: "🔥", expression: "an excited, energetic expression" },
  { id: "rocket", label: "Razzo", emoji: "🚀", expression: "an enthusiastic, determined expression" },
  { id: "thinking", label: "Riflettendo", emoji: "🤔", expression: "a thoughtful, curious expression" },
  { id: "surprised", label: "Sorpresa", emoji: "😮", expression: "a surprised expression with wide eyes" },
  { id: "coffee", label: "Pausa caffè", emoji: "☕", expression: "a relaxed, contented expression" },
  { id: "eyes", label: "Sto guardando", emoji: "👀", expression: "an attentive, interested expression" },
  { id: "thanks", label: "Grazie", emoji: "🙏", expression: "a grateful smile" },
] as const;

export type OfficeReaction = (typeof OFFICE_REACTIONS)[number];
export type ReactionId = OfficeReaction["id"];

export const QUICK_REACTIONS: readonly ReactionId[] = ["wave", "approve", "love", "celebrate", "coffee"];

export function reactionById(id: unknown): OfficeReaction | null {
  return OFFICE_REACTIONS.find((reaction) => reaction.id === id) ?? null;
}
