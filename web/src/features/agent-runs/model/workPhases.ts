// The short name of the phase an agent turn belongs to, as the run lists show it.
const PHASE_LABELS: Record<string, string> = {
  analysis: "Analisi",
  analysis_document: "Analisi",
  plan_generation: "Piano",
  plan_document: "Piano",
  plan_assignment: "Piano",
  plan_checkpoint: "Piano",
  brainstorming: "Idea",
  tobbin_request: "Tobbin",
  operational_preparation: "Preparazione",
  operational_review: "Review",
  operational_approval_review: "Review",
  operational_checklist: "Checklist",
  operational_learning: "Apprendimento",
  operational_orchestration: "Orchestrazione",
  operational_development: "Sviluppo",
  room_reply: "Stanza",
  project_chat_ask: "Chat",
  project_chat_agent: "Chat",
  plant_moment: "Plant",
  agent_description: "Descrizione",
  character_photos: "Foto",
};

/** The label of a work phase; any other kind shows as it is. */
export function workPhaseLabel(kind: string): string {
  return Object.hasOwn(PHASE_LABELS, kind) ? PHASE_LABELS[kind] : kind;
}
