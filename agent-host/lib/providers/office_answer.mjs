// The built-in agent's own answer to a persona office job when its script
// has no turn for it: a short, deterministic reading of the job's knowledge
// in the office answer's shape, so that a computer without a model still
// answers questions, briefings and mission looks. It proposes nothing and
// keeps no memories; it cites only the project and tasks it names.

const SOURCE_ID =
  /^(?:project|task|message|comment|activity|team|agent|person):[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const NAMED_TASKS = 3;
const NAME_LIMIT = 200;
const ASKED_LIMIT = 500;

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const list = (value) => (Array.isArray(value) ? value.filter(isRecord) : []);
const text = (value, limit) => (typeof value === 'string' ? value.replace(/\s+/g, ' ').trim().slice(0, limit) : '');

/**
 * The office job a message carries ({request: the job's payload, knowledge}), or null.
 * @param {string} message
 */
export function officeJobOf(message) {
  let parsed;
  try {
    parsed = JSON.parse(message);
  } catch {
    return null;
  }
  return isRecord(parsed) && isRecord(parsed.request) && isRecord(parsed.knowledge) ? parsed : null;
}

function focusOf(knowledge) {
  const focusId = typeof knowledge.focusProjectId === 'string' ? knowledge.focusProjectId : null;
  const project = focusId ? list(knowledge.projects).find((entry) => entry.id === focusId) : null;
  const tasks = list(knowledge.tasks).filter((task) => !focusId || task.projectId === focusId);
  return { project: project ?? null, tasks };
}

function stateOf(project, tasks) {
  const where = project ? `Nel progetto «${text(project.name, NAME_LIMIT)}»` : 'Nell’ufficio';
  if (!tasks.length) return `${where} non vedo attività.`;
  const named = tasks
    .slice(0, NAMED_TASKS)
    .map((task) => `«${text(task.name, NAME_LIMIT)}»`)
    .join(', ');
  const count = tasks.length === 1 ? 'c’è 1 attività' : `ci sono ${tasks.length} attività`;
  return `${where} ${count}; le più recenti: ${named}.`;
}

function openingOf(request, project) {
  const kind = typeof request.kind === 'string' ? request.kind : 'answer';
  if (kind === 'mission') return `Missione «${text(request.goal, ASKED_LIMIT)}»: la seguo sui dati dell’ufficio.`;
  if (kind === 'briefing') return `Resoconto${project ? ` di «${text(project.name, NAME_LIMIT)}»` : ''}.`;
  const question = text(request.question, ASKED_LIMIT);
  return question ? `Hai chiesto: «${question}».` : 'Ecco cosa vedo.';
}

/**
 * The job's answer as the office answer's JSON text.
 * @param {{request: Record<string, unknown>, knowledge: Record<string, unknown>}} job
 */
export function offlineOfficeAnswer({ request, knowledge }) {
  const { project, tasks } = focusOf(knowledge);
  const answer = [
    openingOf(request, project),
    stateOf(project, tasks),
    'Rispondo con l’agente dimostrativo, senza un modello configurato: non propongo azioni.',
  ].join(' ');
  const cited = [project?.sourceId, ...tasks.slice(0, NAMED_TASKS).map((task) => task.sourceId)];
  const sourceIds = cited.filter((id) => typeof id === 'string' && SOURCE_ID.test(id));
  return JSON.stringify({ answer, sourceIds, memories: [], actions: [] });
}
