-- A remote run may name no agent: the computer that serves it runs the
-- task's own agents, as a run started on that computer would. A named agent
-- must still be one of the task's account.

alter table public.agent_run_requests alter column agent_id drop not null;

create or replace function public.request_agent_run(p_task_id uuid, p_agent_id uuid, p_runner_id uuid, p_message text)
returns public.agent_run_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_task_id, 'write');
  runner public.desktop_runners := private.require_usable_runner(p_runner_id, task.account_id, task.project_id);
  request public.agent_run_requests;
begin
  if p_agent_id is not null
    and not exists (select 1 from public.agents where id = p_agent_id and account_id = task.account_id) then
    raise exception using message = 'Agente non trovato', errcode = 'AG001';
  end if;
  insert into public.agent_run_requests (account_id, runner_id, runner_user_id, requested_by, task_id, agent_id, message)
  values (task.account_id, runner.id, runner.user_id, auth.uid(), p_task_id, p_agent_id, left(coalesce(p_message, ''), 20000))
  on conflict (task_id) where status in ('pending', 'running') do nothing
  returning * into request;
  if request.id is null then
    raise exception using message = 'Il task è già in esecuzione su un computer.', errcode = 'AG008';
  end if;
  return request;
end
$$;
