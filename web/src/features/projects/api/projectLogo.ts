// A project's logo in the backend's storage, and saving the appearance that
// names it.
import { backendClient } from "@/platform/backend";
import { isValidProjectLogo, PROJECT_LOGO_BUCKET, projectLogoPath } from "../model/projectLogo";

export interface ProjectAppearance {
  icon: string;
  logo_path: string | null;
}

const bucket = () => backendClient.storage.from(PROJECT_LOGO_BUCKET);

/** A link that shows the stored logo for an hour. */
export async function projectLogoUrl(path: string): Promise<string> {
  const { data, error } = await bucket().createSignedUrl(path, 3600);
  if (error || !data?.signedUrl) throw error ?? new Error("No signed URL for the project logo");
  return data.signedUrl;
}

/** Removes a stored logo; answers whether exactly that object was removed. */
async function removeLogo(path: string): Promise<boolean> {
  const { data, error } = await bucket().remove([path]);
  return !error && (data?.length ?? 0) === 1;
}

/**
 * Uploads a new logo, when one was chosen, and applies the appearance that
 * names it. A failed apply takes the new file away again; a successful one
 * removes the logo it replaced, and says when that could not be done.
 */
export async function saveProjectAppearance(
  project: { id: string; logo_path: string | null },
  appearance: ProjectAppearance,
  file: File | null,
  apply: (appearance: ProjectAppearance) => Promise<unknown>,
): Promise<{ cleanupFailed: boolean }> {
  let next = appearance;
  let uploaded: string | null = null;
  if (file) {
    if (!isValidProjectLogo(file)) throw new Error("invalid-project-logo");
    uploaded = projectLogoPath(project.id, file.type);
    const { error } = await bucket().upload(uploaded, file, { contentType: file.type, upsert: false });
    if (error) throw error;
    next = { ...appearance, logo_path: uploaded };
  }
  try {
    await apply(next);
  } catch (failure) {
    if (uploaded && !(await removeLogo(uploaded))) console.warn("The new project logo could not be removed", uploaded);
    throw failure;
  }
  const replaced = project.logo_path && project.logo_path !== next.logo_path ? project.logo_path : null;
  return { cleanupFailed: replaced !== null && !(await removeLogo(replaced)) };
}
