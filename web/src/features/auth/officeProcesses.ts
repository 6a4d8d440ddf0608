import { canRunAgentsLocally, invokeDesktop } from "@/platform/shell/desktop";

/**
 * Stops the agent work this computer runs for the account, so that nothing
 * keeps working for an account the user is leaving. Nothing runs locally
 * outside the desktop application.
 */
export async function closeOfficeProcesses(): Promise<void> {
  if (!canRunAgentsLocally()) return;
  await invokeDesktop("pi_close_office_processes");
}

export function closeOfficeProcessesQuietly(): Promise<void> {
  return closeOfficeProcesses().catch((failure: unknown) => {
    console.error("Chiusura dei processi dell'ufficio non riuscita:", failure);
  });
}
