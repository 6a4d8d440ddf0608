-- The avatar buckets: a person writes only their own photo; an agent photo
-- goes under an account the uploader belongs to and the uploader's own
-- folder, and only that account's members read it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');

create function pg_temp.put(p_bucket text, p_name text) returns text language sql as $$
  select format($q$insert into storage.objects (bucket_id, name, version) values (%L, %L, 'v1')$q$, p_bucket, p_name)
$$;
create function pg_temp.agent_photo(p_account text, p_uploader text) returns text language sql as $$
  select pg_temp.put('agent-avatars', format('%s/%s/%s.png', tests.account(p_account), tests.uid(p_uploader),
                                             gen_random_uuid()))
$$;

-- People's photos ---------------------------------------------------------------------------
select tests.allowed('alice', pg_temp.put('user-avatars', tests.uid('alice') || '/avatar.png'), 'alice stores her photo');
select tests.refused('bob', pg_temp.put('user-avatars', tests.uid('alice') || '/avatar.jpg'),
  '42501', 'new row violates row-level security policy for table "objects"', 'bob cannot store one as alice');
select is(tests.read_as('bob', $$with changed as (update storage.objects set version = 'v2'
    where bucket_id = 'user-avatars' returning 1) select count(*)::text from changed$$), '0',
  'bob cannot write over her photo');
select is(tests.read_as('bob', $$with gone as (delete from storage.objects where bucket_id = 'user-avatars'
    returning 1) select count(*)::text from gone$$), '0', 'nor remove it');
select is(tests.read_as('alice', $$with changed as (update storage.objects set version = 'v2'
    where bucket_id = 'user-avatars' returning 1) select count(*)::text from changed$$), '1',
  'alice writes over her own');

-- Agent photos ------------------------------------------------------------------------------
select tests.allowed('bob', pg_temp.agent_photo('Alfa', 'bob'), 'bob stores an agent photo of his account');
select tests.refused(who, q, '42501', 'new row violates row-level security policy for table "objects"', what)
from (values
  ('bob', pg_temp.agent_photo('Beta', 'bob'), 'under another account''s prefix'),
  ('alice', pg_temp.agent_photo('Alfa', 'bob'), 'in another uploader''s folder'),
  ('carol', pg_temp.agent_photo('Alfa', 'carol'), 'by someone outside the account')
) as t(who, q, what);
select is(tests.read_as('alice', $$select count(*)::text from storage.objects where bucket_id = 'agent-avatars'$$), '1',
          'a member of the account sees it');
select is(tests.read_as('carol', $$select count(*)::text from storage.objects where bucket_id = 'agent-avatars'$$), '0',
          'someone of another account does not');
select is(tests.read_as('alice', $$with gone as (delete from storage.objects where bucket_id = 'agent-avatars'
    returning 1) select count(*)::text from gone$$), '0', 'only its uploader removes it');

-- An agent shows only a photo of its own account, whoever writes it
select throws_ok(format($q$insert into agents (account_id, name, avatar) values (%L, 'Ada', %L)$q$,
                        tests.account('Alfa'),
                        format('upload:%s/%s/%s.png', tests.account('Beta'), tests.uid('alice'), gen_random_uuid())),
                 'AG002', 'Avatar dell''agente non valido.', 'an agent refuses a photo of another account');

select * from finish();
rollback;
