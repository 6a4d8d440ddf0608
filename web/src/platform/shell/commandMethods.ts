// Which native commands also run in a browser through the agent host
// service, and under which method name.

const METHOD_NAME_EXCEPTIONS: Record<string, string> = {
  pi_set_claude_remote_token: "setClaudeCodeRemoteToken",
  pi_remove_claude_remote_token: "removeClaudeCodeRemoteToken",
};

/** git_snapshot → "gitSnapshot", pi_abort → "abort". */
export function agentHostMethodName(command: string): string {
  const exception = METHOD_NAME_EXCEPTIONS[command];
  if (exception) return exception;
  const words = command.replace(/^pi_/, "").split("_").filter(Boolean);
  return words.map((word, index) => (index === 0 ? word : word[0].toUpperCase() + word.slice(1))).join("");
}

export const DUAL_PATH_COMMANDS = [
  "pi_set_default_model",
  "pi_logout",
  "pi_login_input",
  "pi_cancel_login",
  "pi_login",
  "pi_isolation_status",
  "pi_set_claude_remote_token",
  "pi_remove_claude_remote_token",
  "pi_set_copilot_remote_token",
  "pi_remove_copilot_remote_token",
  "pi_remote_credentials_status",
  "pi_remove_cursor_remote_login",
  "git_snapshot",
  "git_branch_snapshot",
  "git_prepare_task_branch",
  "git_sync_pushed_task_branch",
  "cleanup_task_worktree",
  "git_finish_task_branch",
  "git_fennick_tree",
  "git_merge_branches",
  "git_create_branch",
  "git_checkout_branch",
  "git_sync_branch",
  "git_push_branch",
  "git_delete_branch",
  "git_preview_branch",
  "git_project_release",
  "detect_project_run",
  "start_project_run",
  "stop_project_run",
  "get_project_run",
  "pi_respond_request",
  "pi_abort",
  "pi_wait_prompt",
  "pi_prompt",
] as const;

export type DualPathCommand = (typeof DUAL_PATH_COMMANDS)[number];
