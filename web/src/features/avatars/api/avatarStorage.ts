import { backendClient, dataOrThrow } from "@/platform/backend";
import { UPLOAD_PREFIX, uploadedAvatarPath } from "@/features/agents";
import { validateAvatarFile } from "../model/avatarFile";

export const AGENT_AVATAR_BUCKET = "agent-avatars";
export const USER_AVATAR_BUCKET = "user-avatars";
const USER_AVATAR_EXTENSIONS = ["jpg", "jpeg", "png", "webp", "gif"];

/**
 * Stores an agent photo under "<prefix>/<id>/<new UUID>.<ext>" (the account
 * and the uploader, which the bucket's policies check) and never over an
 * existing object; answers its avatar reference.
 */
export async function uploadImage(prefix: string, id: string, file: File): Promise<string> {
  const extension = validateAvatarFile(file);
  const path = `${prefix}/${id}/${crypto.randomUUID()}.${extension}`;
  dataOrThrow(
    await backendClient.storage.from(AGENT_AVATAR_BUCKET).upload(path, file, { upsert: false, contentType: file.type }),
  );
  return `${UPLOAD_PREFIX}${path}`;
}

/**
 * A person's photo is one object, "<userId>/avatar.<ext>": the ones under the
 * other extensions go first, so an earlier photo of another type is not left
 * behind, then this one is written over any of its own extension.
 */
export async function uploadUserAvatar(userId: string, file: File): Promise<string> {
  const extension = validateAvatarFile(file);
  const stale = USER_AVATAR_EXTENSIONS.filter((other) => other !== extension).map(
    (other) => `${userId}/avatar.${other}`,
  );
  dataOrThrow(await backendClient.storage.from(USER_AVATAR_BUCKET).remove(stale));
  const path = `${userId}/avatar.${extension}`;
  dataOrThrow(
    await backendClient.storage
      .from(USER_AVATAR_BUCKET)
      .upload(path, file, { upsert: true, contentType: file.type, cacheControl: "60" }),
  );
  return `${UPLOAD_PREFIX}${path}`;
}

/** Where the page loads an uploaded avatar from, or null for a built-in one. */
export function avatarPhotoUrl(bucket: string, avatar: string): string | null {
  const path = uploadedAvatarPath(avatar);
  return path ? backendClient.storage.from(bucket).getPublicUrl(path).data.publicUrl : null;
}
