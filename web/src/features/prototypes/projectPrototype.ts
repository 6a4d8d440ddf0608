// A project's confirmed prototype as the project pages read it, with what it
// was confirmed on, and the creative table started from an analysis.
import { z } from "zod";
import { callOfficeRpc } from "@/platform/backend";

const projectPrototypeSchema = z.object({
  session_id: z.string(),
  material_id: z.string(),
  version_id: z.string(),
  version: z.number().int(),
  title: z.string(),
  storage_path: z.string(),
  confirmed_at: z.string(),
  confirmed_by: z.string().nullable().optional(),
  confirmed_by_name: z.string().nullable().optional(),
  analysis_id: z.string().nullable().optional(),
  analysis_revision: z.number().int().nullable().optional(),
  plan_version: z.number().int().nullable().optional(),
});

export type ProjectPrototype = z.infer<typeof projectPrototypeSchema>;

/** The project's latest confirmed prototype at its latest version, or null when it has none. */
export async function loadProjectPrototype(projectId: string): Promise<ProjectPrototype | null> {
  const answer = await callOfficeRpc<unknown>("office_get_project_prototype", { p_project_id: projectId });
  return answer ? projectPrototypeSchema.parse(answer) : null;
}

export interface PrototypeTableState {
  status: string;
  project_id: string | null;
  analysis_id: string | null;
  analysis_revision: number | null;
}

/** The state of a creative table, or null when the caller no longer reaches it. */
export async function loadPrototypeTableState(sessionId: string): Promise<PrototypeTableState | null> {
  try {
    return await callOfficeRpc<PrototypeTableState>("office_get_brainstorming_session", { p_session_id: sessionId });
  } catch {
    return null;
  }
}

/** Starts a creative table on the analysis revision; the new session's id. */
export async function startAnalysisPrototypeTable(input: {
  title: string;
  projectId: string;
  analysisId: string;
  analysisRevision: number;
}): Promise<string> {
  const session = await callOfficeRpc<{ id: string }>("office_start_analysis_brainstorming", {
    p_title: input.title,
    p_agent_ids: [],
    p_project_id: input.projectId,
    p_analysis_id: input.analysisId,
    p_analysis_revision: input.analysisRevision,
  });
  return session.id;
}
