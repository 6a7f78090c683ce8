#!/usr/bin/perl
# Lists what Palm::PDB, an independent PDB parser, finds in a database:
# name, type, creator, record count, and each record's offset and size.
# Exit status 2 when Palm::PDB is not installed, 1 when it refuses the file.
use strict;
use warnings;

BEGIN {
    unless (eval { require Palm::PDB; require Palm::Raw; Palm::Raw->import(); 1 }) {
        print STDERR "Palm::PDB is not installed\n";
        exit 2;
    }
}

my $file = shift or die "usage: palm_pdb_peer.pl DATABASE\n";
my $pdb = Palm::PDB->new();
my $loaded = eval { $pdb->Load($file) };
unless (defined $loaded) {
    print STDERR "Palm::PDB refused $file: ", ($@ || "unreadable"), "\n";
    exit 1;
}
my @records = @{ $pdb->{records} || [] };
print "name\t$pdb->{name}\n";
print "type\t$pdb->{type}\n";
print "creator\t$pdb->{creator}\n";
print "version\t$pdb->{version}\n";
print "records\t", scalar(@records), "\n";
for my $i (0 .. $#records) {
    printf "record\t%d\t%d\t%d\n", $i, $records[$i]{offset}, length($records[$i]{data});
}
