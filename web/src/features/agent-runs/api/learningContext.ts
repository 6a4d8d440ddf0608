import { callOfficeRpc } from "@/platform/backend";
import { selectLessons, type ProjectLesson } from "../model/learningContext";

export async function loadProjectLearningContext(projectId: string, query: string): Promise<ProjectLesson[]> {
  return selectLessons(
    await callOfficeRpc<unknown>("project_learning_context", { p_project_id: projectId, p_query: query }),
  );
}
