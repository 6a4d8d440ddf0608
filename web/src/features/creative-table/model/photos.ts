import { attachmentRefusal } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";

export const PHOTO_TYPES = ["image/png", "image/jpeg", "image/webp", "image/gif"];
export const MAX_MESSAGE_IMAGES = 20;

/** Why a file cannot go on the table as a photo, or null: the attachment checks, then the image types. */
export function photoRefusal(file: { size: number; type: string }): string | null {
  const refusal = attachmentRefusal(file);
  if (refusal) return translate(refusal.key, refusal.params);
  return PHOTO_TYPES.includes(file.type.trim().toLowerCase())
    ? null
    : translate("creativeTable.text.uploadAPngJpegWebpOrGifImageForThe");
}

/** The photos a message may carry after adding these: refused whole past 20. */
export function addedPhotos<T extends { size: number; type: string }>(
  current: number,
  files: readonly T[],
): { accepted: T[]; refusal: string | null } {
  const refused = files.map(photoRefusal).find((refusal) => refusal !== null);
  if (refused) return { accepted: [], refusal: refused };
  if (current + files.length > MAX_MESSAGE_IMAGES)
    return { accepted: [], refusal: translate("creativeTable.canvas.tooManyPhotos") };
  return { accepted: [...files], refusal: null };
}
