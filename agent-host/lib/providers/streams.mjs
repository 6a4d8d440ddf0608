import { EVENT } from '../events.mjs';

// Translators from the JSON streams of coding-agent command-line tools to the
// host's agent events. Each takes the turn and returns {line(event), finish(code, stderrTail)}.

function toolResultText(content) {
  if (typeof content === 'string') return content;
  if (Array.isArray(content)) {
    return content.map((part) => (typeof part?.text === 'string' ? part.text : '')).join('');
  }
  return content ?? null;
}

function exitFailure(name, code, stderrTail) {
  const detail = stderrTail.trim().split('\n').slice(-4).join('\n');
  return new Error(`${name} si è chiuso con codice ${code}${detail ? `:\n${detail}` : '.'}`);
}

// Claude Code and Cursor's agent ("-p --output-format stream-json").
export function assistantStream(name) {
  return (turn) => {
    const tools = new Map();
    let text = '';
    let result = null;
    return {
      line(event) {
        if (event.type === 'assistant') {
          turn.emit({ type: EVENT.messageStart });
          for (const block of event.message?.content ?? []) {
            if (block.type === 'text' && block.text) {
              text += block.text;
              turn.emit({ type: EVENT.textDelta, text: block.text });
            } else if (block.type === 'thinking' && block.thinking) {
              turn.emit({ type: EVENT.thinkingDelta, text: block.thinking, toolCallId: null });
            } else if (block.type === 'tool_use') {
              tools.set(block.id, { toolName: block.name, args: block.input ?? {} });
              turn.emit({
                type: EVENT.toolExecutionStart,
                toolCallId: block.id,
                toolName: block.name,
                args: block.input ?? {},
              });
            }
          }
        } else if (event.type === 'user') {
          for (const block of event.message?.content ?? []) {
            if (block.type !== 'tool_result') continue;
            const started = tools.get(block.tool_use_id) ?? { toolName: 'tool', args: {} };
            turn.emit({
              type: EVENT.toolExecutionEnd,
              toolCallId: block.tool_use_id,
              ...started,
              isError: block.is_error === true,
              result: toolResultText(block.content),
              label: started.toolName,
              detail: null,
            });
          }
        } else if (event.type === 'result') {
          result = event;
        }
      },
      finish(code, stderrTail) {
        if (!result) throw exitFailure(name, code, stderrTail);
        if (result.is_error || (result.subtype && result.subtype !== 'success')) {
          const reason = typeof result.result === 'string' && result.result ? result.result : result.subtype;
          throw new Error(`${name}: ${reason}`);
        }
        return { text: typeof result.result === 'string' ? result.result : text, usage: result.usage };
      },
    };
  };
}

// Codex ("exec --json").
export function codexStream(name) {
  return (turn) => {
    let text = '';
    let usage;
    let failure = null;
    let completed = false;
    const itemTool = (item) => ({
      toolCallId: item.id,
      toolName: item.type === 'command_execution' ? 'shell' : item.type,
      args: item.type === 'command_execution' ? { command: item.command } : { ...item, id: undefined },
    });
    return {
      line(event) {
        const item = event.item;
        if (event.type === 'item.started' && item && item.type !== 'agent_message' && item.type !== 'reasoning') {
          turn.emit({ type: EVENT.toolExecutionStart, ...itemTool(item) });
        } else if (event.type === 'item.completed' && item) {
          if (item.type === 'agent_message') {
            turn.emit({ type: EVENT.messageStart });
            turn.emit({ type: EVENT.textDelta, text: item.text ?? '' });
            text = item.text ?? '';
          } else if (item.type === 'reasoning') {
            turn.emit({ type: EVENT.thinkingDelta, text: item.text ?? '', toolCallId: null });
          } else {
            const tool = itemTool(item);
            const isError = item.status === 'failed' || (typeof item.exit_code === 'number' && item.exit_code !== 0);
            turn.emit({
              type: EVENT.toolExecutionEnd,
              ...tool,
              isError,
              result: item.aggregated_output ?? item.status ?? null,
              label: tool.toolName,
              detail: null,
            });
          }
        } else if (event.type === 'turn.completed') {
          completed = true;
          usage = event.usage;
        } else if (event.type === 'turn.failed') {
          failure = event.error?.message ?? 'turno non riuscito';
        } else if (event.type === 'error') {
          failure = event.message ?? 'errore';
        }
      },
      finish(code, stderrTail) {
        if (failure) throw new Error(`${name}: ${failure}`);
        if (!completed) throw exitFailure(name, code, stderrTail);
        return { text, usage };
      },
    };
  };
}
