import { translate } from "@/platform/i18n/translator";
import { USER_AVATAR_MAX_BYTES, type AvatarExtension } from "@/features/agents";

export const AVATAR_PHOTO_TYPES = ["image/jpeg", "image/png", "image/webp", "image/gif"] as const;
export const AVATAR_PHOTO_MEGABYTES = USER_AVATAR_MAX_BYTES / (1024 * 1024);

const EXTENSION_OF_TYPE: Readonly<Record<string, AvatarExtension>> = {
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/webp": "webp",
  "image/gif": "gif",
};

export function extensionOfPhotoType(type: string): AvatarExtension | undefined {
  return Object.hasOwn(EXTENSION_OF_TYPE, type) ? EXTENSION_OF_TYPE[type] : undefined;
}

/** The extension a photo is stored under; a file that is no accepted image, empty or too large is refused with its text. */
export function validateAvatarFile(file: Pick<File, "type" | "size">): AvatarExtension {
  if (!(AVATAR_PHOTO_TYPES as readonly string[]).includes(file.type)) {
    throw new Error(translate("avatars.photoInvalid"));
  }
  if (file.size <= 0 || file.size > USER_AVATAR_MAX_BYTES) throw new Error(translate("avatars.photoTooLarge"));
  const extension = extensionOfPhotoType(file.type);
  if (!extension) throw new Error(translate("avatars.photoUnsupported"));
  return extension;
}

/** Canvases encode no GIF: a cropped GIF is stored as a PNG (its first frame). */
export function croppedPhotoType(type: string): string {
  return type === "image/gif" ? "image/png" : type;
}
