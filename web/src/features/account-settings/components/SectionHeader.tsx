import type { ReactNode } from "react";

/** A section's title, its explanation and an optional action beside them. */
export function SectionHeader({ title, body, action }: { title: string; body: string; action?: ReactNode }) {
  return (
    <header className="flex flex-wrap items-start justify-between gap-3">
      <div>
        <h2 className="text-lg font-semibold">{title}</h2>
        <p className="text-sm text-muted-foreground">{body}</p>
      </div>
      {action}
    </header>
  );
}
