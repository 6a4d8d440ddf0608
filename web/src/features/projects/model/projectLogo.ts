// The rules of a project's logo file and where it is kept.

export const PROJECT_LOGO_BUCKET = "project-logos";
export const PROJECT_LOGO_TYPES = ["image/png", "image/jpeg", "image/webp"] as const;
export const PROJECT_LOGO_MAX_BYTES = 5 * 1024 * 1024;

const EXTENSIONS: Record<(typeof PROJECT_LOGO_TYPES)[number], string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/webp": "webp",
};

/** Whether the file can be a logo: PNG, JPEG or WebP of more than 0 bytes and at most 5 MiB. */
export function isValidProjectLogo(file: { type: string; size: number }): boolean {
  return Object.hasOwn(EXTENSIONS, file.type) && file.size > 0 && file.size <= PROJECT_LOGO_MAX_BYTES;
}

/** A new logo's storage path: the project id, a random name and the type's extension. */
export function projectLogoPath(projectId: string, type: string, name: string = crypto.randomUUID()): string {
  return `${projectId}/${name}.${EXTENSIONS[type as keyof typeof EXTENSIONS] ?? "png"}`;
}
