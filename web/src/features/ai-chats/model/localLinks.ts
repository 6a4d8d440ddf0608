// A link in an agent's answer that names a file: it may only lead into the
// project's folder, and what it reveals is the folder holding the file, so
// nothing an answer names is ever launched.

function segmentsOf(path: string): string[] | null {
  const segments: string[] = [];
  for (const part of path.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") {
      if (segments.length === 0) return null;
      segments.pop();
    } else segments.push(part);
  }
  return segments;
}

/**
 * The folder to reveal for a link target: the target's parent folder (the
 * target itself when it ends in "/"), resolved against the project folder;
 * null when the target is a web address or leads outside the folder.
 */
export function folderToRevealFor(projectFolder: string, target: string): string | null {
  const root = segmentsOf(projectFolder.trim());
  let link = target
    .trim()
    .replace(/^file:\/\//i, "")
    .replace(/[?#].*$/, "")
    .replace(/:\d+(:\d+)?$/, "");
  if (!root || !projectFolder.trim().startsWith("/") || !link || /^[a-z][a-z0-9+.-]*:/i.test(link)) return null;
  if (link.includes("\0")) return null;
  const absolute = link.startsWith("/");
  if (!absolute) link = `${projectFolder}/${link}`;
  const resolved = segmentsOf(link);
  if (!resolved || resolved.length <= root.length) return null;
  if (root.some((segment, index) => resolved[index] !== segment)) return null;
  const folder = target.trim().endsWith("/") ? resolved : resolved.slice(0, -1);
  return `/${folder.join("/")}`;
}
