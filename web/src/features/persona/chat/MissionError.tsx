// What stops the persona's background work on this computer (the office
// jobs' loop, else the autonomy scheduler): shown above the conversation
// until a later tick clears it.
import { useTobbinAssistant } from "@/features/assistant";

export function MissionError() {
  const { missionError } = useTobbinAssistant();
  if (!missionError) return null;
  return (
    <p
      role="alert"
      className="mx-3 mt-2 rounded-md border border-destructive/40 bg-destructive/10 px-2 py-1 text-xs text-destructive"
    >
      {missionError}
    </p>
  );
}
