// The dialog that answers the questions and approvals agents ask during a run.
export { AgentRequestHost } from "./components/AgentRequestHost";
