import { AlertCircle, Loader2 } from "lucide-react";
import type { ReactNode } from "react";
import { Alert, AlertDescription } from "@/ui/kit/blocks";

export function FormHeading({ icon, title, subtitle }: { icon: ReactNode; title: string; subtitle?: string }) {
  return (
    <header className="mb-6 flex flex-col gap-2">
      <span className="flex size-11 items-center justify-center rounded-xl bg-primary/10 text-primary">{icon}</span>
      <h2 className="text-2xl font-semibold tracking-tight">{title}</h2>
      {subtitle ? <p className="text-sm text-muted-foreground">{subtitle}</p> : null}
    </header>
  );
}

export function ErrorAlert({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <Alert variant="destructive" className="mb-4" data-testid="auth-error">
      <AlertCircle aria-hidden />
      <AlertDescription>{message}</AlertDescription>
    </Alert>
  );
}

export function Spinner({ label }: { label?: string }) {
  return <Loader2 className="size-4 animate-spin" aria-label={label} aria-hidden={label ? undefined : true} />;
}

/** The full-screen spinner of a page that waits for the account context. */
export function FullScreenSpinner({ label }: { label: string }) {
  return (
    <div role="status" aria-label={label} className="flex min-h-dvh items-center justify-center">
      <Loader2 className="size-8 animate-spin text-primary" aria-hidden />
    </div>
  );
}
