-- A push or tree request is served by the one call that claims it: pending
-- becomes running only here and only once, so two windows of the runner
-- that both see the new row never push (or read) twice. The keep-alive and
-- the settle stay with update_desktop_push / update_desktop_tree.

create function private.claim_runner_request(p_table text, p_id uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  claimed boolean;
begin
  execute format('update public.%I set status = ''running''
                  where id = $1 and runner_user_id = $2 and status = ''pending'' returning true', p_table)
    into claimed using p_id, private.require_approved_user();
  return coalesce(claimed, false);
end
$$;
revoke execute on function private.claim_runner_request(text, uuid) from public, anon, authenticated;

create function public.claim_desktop_push_request(p_request_id uuid) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.claim_runner_request('desktop_push_requests', p_request_id) $$;

create function public.claim_desktop_tree_request(p_request_id uuid) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.claim_runner_request('desktop_tree_requests', p_request_id) $$;

select private.open_to_members('claim_desktop_push_request(uuid)', 'claim_desktop_tree_request(uuid)');
