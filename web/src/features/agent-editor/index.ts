// The agent editor and the agent cards: identity and avatar, model, behaviour profile, quality review and skills.
export { AgentCard, type AgentCardProps } from "./components/AgentCard";
export { AgentEditorDialog, type AgentEditorDialogProps } from "./components/AgentEditorDialog";
export { PERSONA_NAME, useTeamAgentCards, type TeamAgentCards } from "./components/useTeamAgentCards";
export { CAPABILITY_PRESETS, supportsFastMode } from "./model/capabilityPresets";
export { suggestAgentDescription } from "./model/descriptionSuggestion";
export { emptyEditorDraft, type EditorDraft } from "./model/editorDraft";
