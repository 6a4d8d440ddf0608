// The images an agent generates during a turn: recorded from the agent's
// events under their tool call (at most 12 distinct ones, each checked), and
// turned into the file a material of the table keeps.
import { z } from "zod";
import type { AgentEvent } from "@/features/agents";
import { translate } from "@/platform/i18n/translator";

export const MAX_TURN_IMAGES = 12;
export const MAX_IMAGE_BYTES = 10_485_760;
const MAX_BASE64 = 4 * Math.ceil(MAX_IMAGE_BYTES / 3);

const EXTENSIONS: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/webp": "webp",
  "image/gif": "gif",
};

const generatedImageSchema = z.object({
  mimeType: z.enum(["image/png", "image/jpeg", "image/webp", "image/gif"]),
  data: z.string().min(1).max(14_000_000),
  fileName: z.string(),
  prompt: z.string(),
});

export type TurnImage = z.infer<typeof generatedImageSchema>;
export type AgentImageFile = { bytes: Uint8Array<ArrayBuffer>; contentType: string; fileName: string };

/** Follows a turn's "generated_image" events; the first failure is kept to fail the turn once the agent finishes. */
export function createImageRecorder() {
  const images = new Map<string, TurnImage>();
  let failure: string | null = null;
  const fail = (text: string) => {
    failure ??= text;
  };
  return {
    event(event: AgentEvent) {
      if (event.type !== "generated_image") return;
      const callId = typeof event.toolCallId === "string" && event.toolCallId ? event.toolCallId : null;
      if (event.isError === true) {
        const text = typeof event.text === "string" && event.text.trim() ? event.text.trim() : null;
        return fail(text ?? translate("creativeTable.turn.imageUnavailable"));
      }
      if (!callId) return fail(translate("creativeTable.turn.imageIdentityMissing"));
      const parsed = generatedImageSchema.safeParse(event.result);
      if (!parsed.success) return fail(translate("creativeTable.turn.invalidGeneratedImage"));
      if (!images.has(callId) && images.size >= MAX_TURN_IMAGES)
        return fail(translate("creativeTable.turn.tooManyImages"));
      images.set(callId, parsed.data);
    },
    images: () => [...images.values()],
    failure: () => failure,
  };
}

/** The bytes and storage details of a generated image, or the refusal of one that is not a valid image within 10 MiB. */
export function agentImageFile(image: { mimeType: string; data: string }): AgentImageFile {
  const extension = EXTENSIONS[image.mimeType];
  if (!extension || image.data.length > MAX_BASE64 || !/^[A-Za-z0-9+/]*={0,2}$/.test(image.data))
    throw new Error(translate("creativeTable.turn.invalidImageFormat"));
  const binary = atob(image.data);
  if (binary.length < 1 || binary.length > MAX_IMAGE_BYTES)
    throw new Error(translate("creativeTable.turn.imageTooLarge"));
  const bytes = new Uint8Array(new ArrayBuffer(binary.length));
  for (let at = 0; at < binary.length; at++) bytes[at] = binary.charCodeAt(at);
  return { bytes, contentType: image.mimeType, fileName: `proposal.${extension}` };
}

/** The indexes of generated images a prototype names as "prototype-image:N". */
export function prototypeImageIndexes(html: string): number[] {
  return [...html.matchAll(/prototype-image:(\d+)/g)].map((match) => Number(match[1]));
}
