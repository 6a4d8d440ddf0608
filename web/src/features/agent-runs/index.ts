// What goes into an agent turn: the system prompt, the task context, the
// message and the run input, with other people's text marked untrusted.
export * from "./model/untrustedSource";
export * from "./model/promptContext";
export * from "./model/commentText";
export * from "./model/attachmentsBlock";
export * from "./model/taskContext";
export * from "./model/systemPrompt";
export * from "./model/turnMessage";
export * from "./model/sessionKeys";
export * from "./model/runInput";
export * from "./model/workVerification";
export * from "./model/agentSequence";
export * from "./model/verifiedWork";
export * from "./model/projectTurn";
export * from "./model/turnMirror";
export * from "./model/turnAttachments";
export * from "./api/turnAttachments";
export * from "./api/projectTurnServices";
export * from "./model/chatChoice";
export * from "./api/chats";
export * from "./model/learningContext";
export * from "./api/learningContext";
export * from "./api/taskExecution";
export * from "./model/workPhases";
export * from "./model/operationInput";
export * from "./model/officeAnswer";
export * from "./api/trackedTurn";
