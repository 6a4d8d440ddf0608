import type { ActivityStep } from "@/features/agents";

/** An agent's steps as a list: each label, its detail under it, errors marked. */
export function AgentSteps({ steps }: { steps: ActivityStep[] }) {
  return (
    <ul className="rounded-md border px-2 py-1 font-mono text-xs text-muted-foreground">
      {steps.map((step, index) => (
        <li key={step.id ?? index} className={step.isError ? "text-destructive" : undefined}>
          {step.label}
          {step.detail ? <span className="block whitespace-pre-wrap opacity-80">{step.detail}</span> : null}
        </li>
      ))}
    </ul>
  );
}
