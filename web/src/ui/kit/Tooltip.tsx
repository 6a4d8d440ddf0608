import { Tooltip as TooltipPrimitive } from "radix-ui";
import type { ReactNode } from "react";
import { mergeClassNames } from "@/ui/mergeClassNames";

export const TooltipProvider = TooltipPrimitive.Provider;

export type SimpleTooltipProps = {
  children: ReactNode;
  content: ReactNode;
  side?: "top" | "right" | "bottom" | "left";
  className?: string;
};

export function SimpleTooltip({ children, content, side = "bottom", className }: SimpleTooltipProps) {
  return (
    <TooltipPrimitive.Root>
      <TooltipPrimitive.Trigger asChild>{children}</TooltipPrimitive.Trigger>
      <TooltipPrimitive.Portal>
        <TooltipPrimitive.Content
          data-slot="tooltip-content"
          side={side}
          sideOffset={8}
          collisionPadding={8}
          className={mergeClassNames(
            "pointer-events-none z-[100] max-w-xs rounded-md bg-foreground px-2.5 py-1.5 text-xs text-background shadow-card",
            className,
          )}
        >
          {content}
          <TooltipPrimitive.Arrow className="fill-foreground" />
        </TooltipPrimitive.Content>
      </TooltipPrimitive.Portal>
    </TooltipPrimitive.Root>
  );
}
