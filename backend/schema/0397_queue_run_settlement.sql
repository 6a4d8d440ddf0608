-- A queue run is answered once. The runner accepts or refuses a pending
-- run; the requester who waited in vain settles it failed, but only while
-- it is still pending, so that a runner answering late finds it settled and
-- starts nothing. Each answer is one conditional update: the caller learns
-- whether it was the one that settled the run.

alter table public.desktop_queue_runs drop constraint desktop_queue_runs_status_check;
alter table public.desktop_queue_runs add constraint desktop_queue_runs_status_check
  check (status in ('pending', 'accepted', 'running', 'completed', 'failed', 'cancelled'));

drop function public.settle_desktop_queue_run(uuid, text, text);

create function public.settle_desktop_queue_run(p_run_id uuid, p_status text, p_message text) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  run public.desktop_queue_runs;
begin
  select * into run from public.desktop_queue_runs where id = p_run_id;
  if not found or caller not in (run.user_id, run.requested_by) then
    raise exception using message = 'Richiesta non trovata.', errcode = 'AG012';
  end if;
  if p_status is null or p_status not in ('accepted', 'failed', 'cancelled') then
    raise exception using message = 'Stato della richiesta non valido.', errcode = 'AG015';
  end if;
  if caller <> run.user_id and p_status = 'accepted' then
    raise exception using message = 'Solo il computer che la esegue può aggiornare questa richiesta.', errcode = '42501';
  end if;
  -- A cancel also ends a queue that was accepted; every other answer is
  -- for a run nobody has answered yet.
  update public.desktop_queue_runs set status = p_status, message = coalesce(left(p_message, 20000), message)
  where id = p_run_id
    and (status = 'pending' or (p_status = 'cancelled' and status in ('accepted', 'running')));
  return found;
end
$$;

-- The runner takes tasks only of a queue run that is still open: one the
-- requester gave up on (settled failed) or cancelled yields nothing.
create or replace function public.claim_desktop_queue_task(p_queue_run_id uuid, p_task_id uuid)
returns public.agent_run_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  run public.desktop_queue_runs;
  task public.tasks;
  agent uuid;
  request public.agent_run_requests;
begin
  select * into run from public.desktop_queue_runs where id = p_queue_run_id and user_id = caller for update;
  if not found then
    raise exception using message = 'Richiesta non trovata.', errcode = 'AG012';
  end if;
  if run.status not in ('pending', 'accepted', 'running') then
    raise exception using message = 'L''esecuzione della coda è già conclusa.', errcode = 'AG016';
  end if;
  select * into task from public.tasks where id = p_task_id;
  if not found or not task.project_id = any (run.project_ids) then
    raise exception using message = 'Il task non fa parte di questa coda.', errcode = 'AG016';
  end if;
  select ta.agent_id into agent
  from public.task_agent_assignees ta join public.agents a on a.id = ta.agent_id
  where ta.task_id = p_task_id and not a.is_tobbin
  order by a.name, a.id limit 1;
  if agent is null then
    raise exception using message = 'Nessun agente assegnato al task.', errcode = 'AG016';
  end if;
  update public.desktop_queue_runs set status = 'running' where id = run.id and status = 'pending';
  insert into public.agent_run_requests
    (account_id, runner_id, runner_user_id, requested_by, task_id, agent_id, queue_run_id, status)
  values (run.account_id, run.runner_id, run.user_id, run.requested_by, p_task_id, agent, run.id, 'running')
  on conflict (task_id) where status in ('pending', 'running') do nothing
  returning * into request;
  if request.id is null then
    raise exception using message = 'Il task è già in esecuzione su un computer.', errcode = 'AG008';
  end if;
  return request;
end
$$;

select private.open_to_members('settle_desktop_queue_run(uuid, text, text)');
