import type { ComponentProps, ReactNode } from "react";
import type { LucideIcon } from "lucide-react";
import { Input, Label } from "@/ui/kit/fields";
import { mergeClassNames } from "@/ui/mergeClassNames";

export type IconInputFieldProps = Omit<ComponentProps<"input">, "id"> & {
  id: string;
  label: string;
  icon: LucideIcon;
  error?: string;
  labelAside?: ReactNode;
};

/** A labelled input with its icon inside on the left and its error below. */
export function IconInputField({ id, label, icon: Icon, error, labelAside, className, ...input }: IconInputFieldProps) {
  const errorId = `${id}-error`;
  return (
    <div className={mergeClassNames("flex flex-col gap-1.5", className)}>
      <div className="flex items-center justify-between gap-2">
        <Label htmlFor={id}>{label}</Label>
        {labelAside}
      </div>
      <div className="relative">
        <Icon
          className="pointer-events-none absolute left-3 top-1/2 size-4 -translate-y-1/2 text-muted-foreground"
          aria-hidden
        />
        <Input
          id={id}
          className={mergeClassNames("h-12 pl-10", error ? "border-destructive" : undefined)}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
          {...input}
        />
      </div>
      {error ? (
        <p id={errorId} className="text-sm text-destructive">
          {error}
        </p>
      ) : null}
    </div>
  );
}
