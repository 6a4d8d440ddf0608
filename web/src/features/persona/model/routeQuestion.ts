// Which project a question to the persona is about: the projects it names,
// "this project" or a new task meaning the one on screen, a comparison or
// several projects meaning the personal scope that consults them all.

export type ProjectName = { id: string; name: string };

export type QuestionRoute =
  | { kind: "personal"; consultedProjectIds: string[] }
  | { kind: "project"; projectId: string; consultedProjectIds: string[] }
  | { kind: "ask" };

const BOUNDARY = "[^\\p{L}\\p{N}]";
const CONSULTING_WORDS = /(?:^|[^\p{L}\p{N}])(?:anche|usando|using|from)(?:$|[^\p{L}\p{N}])/iu;
const THIS_PROJECT = /questo progetto|this project/i;
const CREATE_TASK =
  /(?:^|[^\p{L}\p{N}])(?:crea|creare|create)(?=$|[^\p{L}\p{N}])[\s\S]{0,40}?(?:^|[^\p{L}\p{N}])task(?:$|[^\p{L}\p{N}])/iu;
const COMPARISON = /(?:^|[^\p{L}\p{N}])(?:confronta|compara|compare)(?:$|[^\p{L}\p{N}])/iu;
const CONSULT_WINDOW = 24;

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** Where the whole-word name first occurs in the message, or -1. */
function wholeWordIndex(message: string, name: string): number {
  const pattern = new RegExp(`(^|${BOUNDARY})(${escapeRegExp(name)})(?=$|${BOUNDARY})`, "iu");
  const match = pattern.exec(message);
  return match ? match.index + match[1].length : -1;
}

export function routeTobbinQuestion(
  message: string,
  projects: readonly ProjectName[],
  pickerProjectId: string | null,
): QuestionRoute {
  const mentioned = projects
    .filter((project) => project.name.trim())
    .map((project) => ({ project, at: wholeWordIndex(message, project.name) }))
    .filter((entry) => entry.at >= 0);
  const ids = (list: typeof mentioned) => list.map((entry) => entry.project.id);
  const thisProject = THIS_PROJECT.test(message) || (CREATE_TASK.test(message) && mentioned.length === 0);
  if (COMPARISON.test(message) && mentioned.length !== 1) {
    return { kind: "personal", consultedProjectIds: ids(mentioned) };
  }
  const consultedOnly = mentioned.filter((entry) =>
    CONSULTING_WORDS.test(message.slice(Math.max(0, entry.at - CONSULT_WINDOW), entry.at)),
  );
  const primary = mentioned.filter((entry) => !consultedOnly.includes(entry));
  if (primary.length > 1) return { kind: "personal", consultedProjectIds: ids(mentioned) };
  if (primary.length === 1) {
    const projectId = primary[0].project.id;
    return { kind: "project", projectId, consultedProjectIds: ids(consultedOnly).filter((id) => id !== projectId) };
  }
  if (mentioned.length === 0 && thisProject) {
    const picker = projects.find((project) => project.id === pickerProjectId);
    return picker ? { kind: "project", projectId: picker.id, consultedProjectIds: [] } : { kind: "ask" };
  }
  return { kind: "personal", consultedProjectIds: ids(consultedOnly) };
}
