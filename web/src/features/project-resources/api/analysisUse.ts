// The project's analysis document, read to tell which resources it uses.
import { backendClient } from "@/platform/backend";

/** The analysis document of the project, or null when it has none. */
export async function loadAnalysisDocument(projectId: string): Promise<unknown> {
  const { data, error } = await backendClient
    .from("project_analyses")
    .select("document")
    .eq("project_id", projectId)
    .maybeSingle<{ document: unknown }>();
  if (error) throw error;
  return data?.document ?? null;
}
