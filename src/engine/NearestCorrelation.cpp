#include "engine/NearestCorrelation.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tillwise {
namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;
using EigenSolver = Eigen::SelfAdjointEigenSolver<MatrixXd>;

constexpr int kMaxNewtonSteps = 100;
constexpr int kMaxStepHalvings = 50;
constexpr double kSufficientDecrease = 1e-4; // Armijo's constant
constexpr double kRoundingRegion = 1e-6;     // an error where Newton steps converge fast

// Variables of a target with unit diagonal that are exchangeable: of equal weight, and alike in
// their correlation with every other variable. Within a group every pair then has one correlation,
// and between two groups every pair has one too (fields of one crop in the yield block are such a
// group). The target is invariant under swapping two such variables, and so is its nearest
// correlation matrix (it is unique), so the problem can be solved on the groups: with u_g the unit
// vector spread evenly over group g, the matrix splits into a group matrix K (K[g][h] = u_g' M u_h)
// and, inside each group of m members, m - 1 equal eigenvalues (diagonal minus within-group value).
struct ExchangeableGroups {
    std::vector<Index> groupOf; // per variable
    std::vector<Index> first;   // a member of each group
    VectorXd size, weight, within;
    MatrixXd between; // between[g][h]: the correlation of a member of g with one of h
};

bool Exchangeable(const MatrixXd& target, Index a, Index b) {
    for (Index k = 0; k < target.rows(); ++k)
        if (k != a && k != b && target(a, k) != target(b, k))
            return false;
    return true;
}

ExchangeableGroups FindExchangeableGroups(const MatrixXd& target, const VectorXd& weights) {
    const Index n = target.rows();
    ExchangeableGroups groups;
    groups.groupOf.resize(static_cast<std::size_t>(n));
    std::vector<double> sizes;
    for (Index i = 0; i < n; ++i) {
        // Exchangeable with one member means exchangeable with all of them.
        std::size_t g = 0;
        while (g < groups.first.size() && !(weights[groups.first[g]] == weights[i] &&
                                            Exchangeable(target, groups.first[g], i)))
            ++g;
        if (g == groups.first.size()) {
            groups.first.push_back(i);
            sizes.push_back(0.0);
        }
        groups.groupOf[static_cast<std::size_t>(i)] = static_cast<Index>(g);
        sizes[g] += 1.0;
    }
    const Index k = static_cast<Index>(groups.first.size());
    groups.size = Eigen::Map<const VectorXd>(sizes.data(), k);
    groups.weight.resize(k);
    groups.within = VectorXd::Zero(k);
    groups.between.resize(k, k);
    for (Index g = 0; g < k; ++g) {
        const Index a = groups.first[static_cast<std::size_t>(g)];
        groups.weight[g] = weights[a];
        for (Index h = 0; h < k; ++h)
            groups.between(g, h) = target(a, groups.first[static_cast<std::size_t>(h)]);
    }
    for (Index i = 0; i < n; ++i) {
        const Index g = groups.groupOf[static_cast<std::size_t>(i)];
        if (i != groups.first[static_cast<std::size_t>(g)])
            groups.within[g] = target(groups.first[static_cast<std::size_t>(g)], i);
    }
    return groups;
}

// The problem solved: the positive semidefinite matrix Y with diagonal b nearest to G in the
// plain Frobenius norm. Its dual function of y (one multiplier per diagonal element) is
//   theta(y) = 1/2 |(G + diag y)_+|^2 - b'y,
// convex, with gradient diag((G + diag y)_+) - b, where (M)_+ keeps the nonnegative part of M's
// spectrum. At the minimum the gradient is 0 and Y = (G + diag y)_+. By the symmetry above the
// minimum has one multiplier eta[g] per group, and theta and its gradient (summed over a group)
// come from the group matrix K(eta) and the within-group eigenvalues mu(eta):
//   theta = 1/2 (|K_+|^2 + sum over g of (m_g - 1) max(mu_g, 0)^2) - sum over g of m_g b_g eta_g,
//   gradient_g = K_+[g][g] + (m_g - 1) max(mu_g, 0) - m_g b_g.
struct GroupDual {
    MatrixXd K0;        // K at eta = 0
    VectorXd mu0;       // mu at eta = 0
    VectorXd others;    // m_g - 1
    VectorXd targetSum; // m_g b_g
    VectorXd scale;     // m_g w_g: a gradient element per unit weight and member
};

struct DualPoint {
    VectorXd eta;
    EigenSolver eigen; // of K(eta)
    VectorXd mu;
    double value = 0;
    VectorXd gradient;
};

void Evaluate(const GroupDual& dual, DualPoint& point) {
    MatrixXd K = dual.K0;
    K.diagonal() += point.eta;
    point.eigen.compute(K);
    point.mu = dual.mu0 + point.eta;
    const VectorXd positive = point.eigen.eigenvalues().cwiseMax(0.0);
    const VectorXd positiveMu = point.mu.cwiseMax(0.0);
    point.value =
        0.5 * (positive.squaredNorm() + dual.others.dot(positiveMu.cwiseProduct(positiveMu))) -
        dual.targetSum.dot(point.eta);
    // diag(P diag(positive) P')[g] = sum over i of P[g][i]^2 positive[i]
    point.gradient = point.eigen.eigenvectors().cwiseAbs2() * positive +
                     dual.others.cwiseProduct(positiveMu) - dual.targetSum;
}

// An element of the generalised Jacobian of diag(K_+) at a matrix with eigenvalues lambda
// (ascending) and eigenvectors P:
//   V[k][l] = sum over i, j of Omega[i][j] P[k][i] P[k][j] P[l][i] P[l][j],
// Omega[i][j] = (max(lambda_i, 0) - max(lambda_j, 0)) / (lambda_i - lambda_j): 1 between two
// positive eigenvalues, 0 between two others, lambda_i / (lambda_i - lambda_j) across.
MatrixXd GeneralisedJacobian(const EigenSolver& eigen) {
    const VectorXd& lambda = eigen.eigenvalues();
    const MatrixXd& P = eigen.eigenvectors();
    const Index n = lambda.size();
    Index others = 0; // the eigenvalues that are not positive come first
    while (others < n && lambda[others] <= 0.0)
        ++others;
    const Index positives = n - others;
    const MatrixXd positivePart = P.rightCols(positives);
    // The block of ones: (sum over positive i of P[k][i] P[l][i])^2.
    MatrixXd V = (positivePart * positivePart.transpose()).cwiseAbs2();
    if (positives == 0 || others == 0)
        return V;

    MatrixXd omega(positives, others);
    for (Index a = 0; a < positives; ++a)
        for (Index c = 0; c < others; ++c) {
            const double up = lambda[others + a], down = lambda[c];
            omega(a, c) = up / (up - down);
        }
    // The two mixed blocks, for every pair k <= l at once.
    const Index pairs = n * (n + 1) / 2;
    MatrixXd positiveProducts(pairs, positives), otherProducts(pairs, others);
    Index row = 0;
    for (Index k = 0; k < n; ++k)
        for (Index l = k; l < n; ++l, ++row) {
            positiveProducts.row(row) =
                P.row(k).tail(positives).cwiseProduct(P.row(l).tail(positives));
            otherProducts.row(row) = P.row(k).head(others).cwiseProduct(P.row(l).head(others));
        }
    const VectorXd mixed = (positiveProducts * omega).cwiseProduct(otherProducts).rowwise().sum();
    row = 0;
    for (Index k = 0; k < n; ++k)
        for (Index l = k; l < n; ++l, ++row) {
            V(k, l) += 2.0 * mixed[row];
            V(l, k) = V(k, l);
        }
    return V;
}

// Minimises theta by Newton steps with a backtracking line search, starting from eta = 0, until
// every diagonal element is within the tolerance of its target per unit weight; returns the last
// point.
DualPoint MinimiseDual(const GroupDual& dual) {
    DualPoint point;
    point.eta = VectorXd::Zero(dual.K0.rows());
    Evaluate(dual, point);
    DualPoint trial;
    double previousError = std::numeric_limits<double>::infinity();
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        const double error = point.gradient.cwiseQuotient(dual.scale).cwiseAbs().maxCoeff();
        if (error <= kNearestCorrelationTolerance)
            break;
        // Near the minimum each Newton step shrinks the error by far more than half; a step that
        // does not means rounding has the last word.
        if (error < kRoundingRegion && error > 0.5 * previousError)
            break;
        previousError = error;
        // V is only semidefinite; a shift that shrinks with the gradient keeps the Newton step
        // defined and the convergence fast.
        MatrixXd V = GeneralisedJacobian(point.eigen);
        for (Index g = 0; g < V.rows(); ++g)
            if (point.mu[g] > 0.0)
                V(g, g) += dual.others[g];
        V.diagonal().array() += std::min(1e-2, point.gradient.norm());
        const VectorXd direction = V.ldlt().solve(-point.gradient);
        const double slope = point.gradient.dot(direction);
        if (!(slope < 0.0))
            break; // no descent left within rounding
        double length = 1.0;
        bool decreased = false;
        for (int halving = 0; halving < kMaxStepHalvings; ++halving, length /= 2) {
            trial.eta = point.eta + length * direction;
            Evaluate(dual, trial);
            if (trial.value <= point.value + kSufficientDecrease * length * slope) {
                decreased = true;
                break;
            }
        }
        if (!decreased)
            break;
        std::swap(point, trial);
    }
    return point;
}

// The nearest correlation matrix of `target` for the given weights and eigenvalue floor.
//
// With W = diag(weights) and Y = W^(1/2) (X - floor I) W^(1/2), the weighted problem becomes the
// plain one of the dual above: Y positive semidefinite with diagonal b = weights (1 - floor),
// nearest to G = W^(1/2) (target - floor I) W^(1/2), whose exchangeable groups are the target's.
MatrixXd Nearest(const MatrixXd& target, const VectorXd& weights, double floor) {
    const Index n = target.rows();
    const ExchangeableGroups groups = FindExchangeableGroups(target, weights);
    const Index k = static_cast<Index>(groups.first.size());
    const VectorXd& m = groups.size;
    const VectorXd& w = groups.weight;
    GroupDual dual;
    const VectorXd diagonal = w * (1.0 - floor);           // G[i][i] of a member
    const VectorXd inside = w.cwiseProduct(groups.within); // G[i][j] within a group
    dual.K0.resize(k, k);
    for (Index g = 0; g < k; ++g)
        for (Index h = 0; h < k; ++h)
            dual.K0(g, h) = g == h ? diagonal[g] + (m[g] - 1.0) * inside[g]
                                   : std::sqrt(m[g] * m[h] * w[g] * w[h]) * groups.between(g, h);
    dual.mu0 = diagonal - inside;
    dual.others = m.array() - 1.0;
    dual.targetSum = m.cwiseProduct(diagonal);
    dual.scale = m.cwiseProduct(w);
    const DualPoint point = MinimiseDual(dual);

    // Y = (G + diag y)_+ on the groups, then X = W^(-1/2) Y W^(-1/2) + floor I.
    const VectorXd positive = point.eigen.eigenvalues().cwiseMax(0.0);
    const MatrixXd& P = point.eigen.eigenvectors();
    const MatrixXd Kplus = P * positive.asDiagonal() * P.transpose();
    const VectorXd positiveMu = point.mu.cwiseMax(0.0);
    VectorXd diagonalX(k), insideX(k);
    MatrixXd betweenX(k, k);
    for (Index g = 0; g < k; ++g) {
        diagonalX[g] = (positiveMu[g] * (m[g] - 1.0) + Kplus(g, g)) / m[g] / w[g] + floor;
        insideX[g] = (Kplus(g, g) - positiveMu[g]) / m[g] / w[g];
        for (Index h = 0; h < k; ++h)
            betweenX(g, h) =
                0.5 * (Kplus(g, h) + Kplus(h, g)) / std::sqrt(m[g] * m[h] * w[g] * w[h]);
    }
    // Scaling by the diagonal makes it exactly 1 and keeps the matrix semidefinite; the diagonal
    // was within the tolerance of 1 already (or as near as the iteration got).
    MatrixXd X(n, n);
    for (Index i = 0; i < n; ++i)
        for (Index j = 0; j < n; ++j) {
            const Index g = groups.groupOf[static_cast<std::size_t>(i)];
            const Index h = groups.groupOf[static_cast<std::size_t>(j)];
            const double value = i == j ? diagonalX[g] : g == h ? insideX[g] : betweenX(g, h);
            X(i, j) = i == j
                          ? 1.0
                          : std::clamp(value / std::sqrt(diagonalX[g] * diagonalX[h]), -1.0, 1.0);
        }
    return X;
}

// The smallest eigenvalue of a target with unit diagonal, from its exchangeable groups: the
// group matrix and the within-group eigenvalues.
double SmallestEigenvalueByGroups(const MatrixXd& target) {
    const ExchangeableGroups groups = FindExchangeableGroups(target, VectorXd::Ones(target.rows()));
    const Index k = static_cast<Index>(groups.first.size());
    const VectorXd& m = groups.size;
    MatrixXd K(k, k);
    double smallest = std::numeric_limits<double>::infinity();
    for (Index g = 0; g < k; ++g) {
        for (Index h = 0; h < k; ++h)
            K(g, h) = g == h ? 1.0 + (m[g] - 1.0) * groups.within[g]
                             : std::sqrt(m[g] * m[h]) * groups.between(g, h);
        if (m[g] > 1.0)
            smallest = std::min(smallest, 1.0 - groups.within[g]);
    }
    return std::min(smallest, EigenSolver(K, Eigen::EigenvaluesOnly).eigenvalues()[0]);
}

// m has unit diagonal.
bool PositiveSemidefinite(const MatrixXd& m) {
    if (m.llt().info() == Eigen::Success)
        return true; // positive definite: no eigenvalue to compute
    return SmallestEigenvalueByGroups(m) >= -kValidEigenvalueTolerance;
}

MatrixXd ToEigen(const TMatrix& m) {
    MatrixXd result(m.Rows(), m.Columns());
    for (int i = 0; i < m.Rows(); ++i)
        for (int j = 0; j < m.Columns(); ++j)
            result(i, j) = m[i][j];
    return result;
}

} // namespace

double SanitisedCorrelation(double value) {
    return std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
}

TMatrix NearestCorrelationMatrix(const TMatrix& target, const std::vector<double>& weights,
                                 double eigenvalueFloor) {
    const int n = target.Rows();
    if (target.Columns() != n)
        throw std::invalid_argument("the nearest correlation matrix needs a square matrix, not " +
                                    std::to_string(n) + " x " + std::to_string(target.Columns()));
    if (!weights.empty() && static_cast<int>(weights.size()) != n)
        throw std::invalid_argument("a matrix of " + std::to_string(n) + " rows needs " +
                                    std::to_string(n) + " weights, not " +
                                    std::to_string(weights.size()));
    for (double w : weights)
        if (!(w > 0.0) || !std::isfinite(w))
            throw std::invalid_argument("the weights of a nearest correlation matrix must be "
                                        "positive, not " +
                                        std::to_string(w));
    if (!(eigenvalueFloor >= 0.0 && eigenvalueFloor < 1.0))
        throw std::invalid_argument("the eigenvalue floor must lie in [0, 1), not " +
                                    std::to_string(eigenvalueFloor));
    TMatrix result(n, n);
    if (n == 0)
        return result;
    const VectorXd w = weights.empty() ? VectorXd::Ones(n)
                                       : VectorXd(Eigen::Map<const VectorXd>(weights.data(), n));
    MatrixXd unitDiagonal = ToEigen(target);
    unitDiagonal.diagonal().setOnes(); // the diagonal of a target plays no part
    const MatrixXd X = Nearest(unitDiagonal, w, eigenvalueFloor);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            result[i][j] = X(i, j);
    return result;
}

double SmallestEigenvalue(const TMatrix& m) {
    if (m.Rows() == 0)
        throw std::invalid_argument("an empty matrix has no eigenvalue");
    return EigenSolver(ToEigen(m), Eigen::EigenvaluesOnly).eigenvalues()[0];
}

double RepairCorrelationBlock(TMatrix& A, int s, int e) {
    const int n = e - s + 1;
    if (n <= 0)
        return 0.0;
    // The target as the repair reads it; a cell that reads differently is changed even when the
    // block turns out valid.
    MatrixXd target(n, n);
    bool readDifferently = false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double stored = A[s + i][s + j];
            const double value =
                i == j ? 1.0
                       : SanitisedCorrelation(0.5 * (SanitisedCorrelation(stored) +
                                                     SanitisedCorrelation(A[s + j][s + i])));
            readDifferently = readDifferently || !(value == stored);
            target(i, j) = value;
        }

    // Variables with identical rows form one group, represented by its first member.
    std::vector<int> groupOf(static_cast<std::size_t>(n));
    std::vector<int> representatives;
    std::vector<double> sizes;
    for (int i = 0; i < n; ++i) {
        std::size_t group = 0;
        while (group < representatives.size() &&
               target.row(representatives[group]) != target.row(i))
            ++group;
        if (group == representatives.size()) {
            representatives.push_back(i);
            sizes.push_back(0.0);
        }
        groupOf[static_cast<std::size_t>(i)] = static_cast<int>(group);
        sizes[group] += 1.0;
    }
    const Index m = static_cast<Index>(representatives.size());
    MatrixXd merged(m, m);
    for (Index a = 0; a < m; ++a)
        for (Index c = 0; c < m; ++c)
            merged(a, c) = target(representatives[static_cast<std::size_t>(a)],
                                  representatives[static_cast<std::size_t>(c)]);

    MatrixXd repaired = target;
    if (!PositiveSemidefinite(merged)) {
        const MatrixXd nearest =
            Nearest(merged, Eigen::Map<const VectorXd>(sizes.data(), m), kRepairEigenvalueFloor);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                repaired(i, j) = nearest(groupOf[static_cast<std::size_t>(i)],
                                         groupOf[static_cast<std::size_t>(j)]);
    } else if (!readDifferently) {
        return 0.0; // valid as it stands: not one bit changes
    }

    double largestChange = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            largestChange = std::max(largestChange, std::fabs(repaired(i, j) - target(i, j)));
            A[s + i][s + j] = repaired(i, j);
        }
    return largestChange;
}

} // namespace tillwise
