// The person's autopilot row of a project and the procedures around it.
import { backendClient, callOfficeRpc, dataOrThrow } from "@/platform/backend";
import type { AutonomyRules, AutopilotTester } from "../model/rules";

export const AUTOPILOT_CHANGED_EVENT = "plinthwick-autopilot-changed";

export interface AutopilotScope {
  accountId: string;
  userId: string;
  projectId: string;
}

export interface AutopilotRow {
  enabled: boolean;
  rules: unknown;
  tester_agent_id: string | null;
  assignee_id: string | null;
}

export interface AutopilotPerson {
  id: string;
  name: string;
}

export interface AutopilotOptions {
  people: AutopilotPerson[];
  testers: AutopilotTester[];
}

export interface AutopilotCounts {
  running: number;
  queued: number;
  review: number;
  decisions: number;
}

export async function readAutopilotRow(scope: AutopilotScope): Promise<AutopilotRow | null> {
  return dataOrThrow(
    await backendClient
      .from("office_autonomy_rules")
      .select("enabled, rules, tester_agent_id, assignee_id")
      .eq("account_id", scope.accountId)
      .eq("user_id", scope.userId)
      .eq("project_id", scope.projectId)
      .maybeSingle<AutopilotRow>(),
  );
}

export async function saveAutopilotEnabled(scope: AutopilotScope, enabled: boolean): Promise<void> {
  dataOrThrow(
    await backendClient
      .from("office_autonomy_rules")
      .upsert(
        { account_id: scope.accountId, user_id: scope.userId, project_id: scope.projectId, enabled },
        { onConflict: "account_id,user_id,project_id" },
      ),
  );
}

/** The default assignee of the person's persona, or null. */
export async function readPersonaAssignee(scope: AutopilotScope): Promise<string | null> {
  const row = dataOrThrow(
    await backendClient
      .from("office_brain_task_defaults")
      .select("assignee_id")
      .eq("account_id", scope.accountId)
      .eq("user_id", scope.userId)
      .maybeSingle<{ assignee_id: string | null }>(),
  );
  return row?.assignee_id ?? null;
}

export async function readAutopilotOptions(scope: AutopilotScope): Promise<AutopilotOptions> {
  const options = await callOfficeRpc<Partial<AutopilotOptions> | null>("office_autopilot_options", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
  });
  return { people: options?.people ?? [], testers: options?.testers ?? [] };
}

export async function readAutopilotCounts(scope: AutopilotScope): Promise<AutopilotCounts> {
  const counts = await callOfficeRpc<Partial<AutopilotCounts> | null>("office_autopilot_status", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
  });
  return {
    running: counts?.running ?? 0,
    queued: counts?.queued ?? 0,
    review: counts?.review ?? 0,
    decisions: counts?.decisions ?? 0,
  };
}

export async function saveAutopilot(
  scope: AutopilotScope,
  choice: { enabled: boolean; rules: AutonomyRules; assigneeId: string | null; testerId: string | null },
): Promise<void> {
  await callOfficeRpc("office_save_autopilot", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
    p_enabled: choice.enabled,
    p_rules: choice.rules,
    p_assignee_id: choice.assigneeId,
    p_tester_agent_id: choice.testerId,
  });
}
